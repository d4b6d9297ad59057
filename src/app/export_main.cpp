#include "export/ExportCommand.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <iostream>
#include <malloc.h>

int main(int argc, char* argv[]) {
    // A large list is a million small nodes, all freed at the end. Kept in glibc's fast bins,
    // they would all be merged at once by the first large free, which costs three times more
    // than merging each one as it is freed.
    mallopt(M_MXFAST, 0);
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const vexo::SystemClock clock;
    return vexo::ExportCommand::run(arguments, clock, std::cout, std::cerr);
}
