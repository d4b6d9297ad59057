/*
 * Hands the arguments after the program name to the sync command and exits with the status it
 * returns.
 */
#include "platform/Clock.h"
#include "sync/SyncCommand.h"

#include <QCoreApplication>
#include <iostream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const vexo::SystemClock clock;
    return vexo::SyncCommand::run(arguments, clock, std::cout, std::cerr);
}
