#include "export/ExportCommand.h"
#include "platform/Clock.h"
#include "platform/XmlProcessMemory.h"

#include <QCoreApplication>
#include <iostream>

int main(int argc, char* argv[]) {
    // The list is read once and never edited, and the process ends after the export.
    vexo::xml::keepXmlMemoryUntilExit();
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const vexo::SystemClock clock;
    return vexo::ExportCommand::run(arguments, clock, std::cout, std::cerr,
                                    vexo::ExportCommand::ListMemory::LeaveToProcessExit);
}
