// Writes a generated task list file of a chosen size, for whole-process runs on large lists.
#include "support/ListGenerator.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

// The exit code is 2 for wrong arguments, 1 when the file cannot be written and 0 once it is
// complete.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool isNumber = false;
    // With a wrong number of arguments toInt does not run, so isNumber stays false and leads to
    // the usage text, just as a TASKS that is no number does.
    const int tasks = arguments.size() == 3 || arguments.size() == 4 ? arguments.at(1).toInt(&isNumber) : 0;
    bool shownIsNumber = true;
    // SHOWN may be left out, so its flag starts as true; -1 then sets no limit.
    const int shown = arguments.size() == 4 ? arguments.at(3).toInt(&shownIsNumber) : -1;
    if (!isNumber || tasks < 0 || !shownIsNumber) {
        std::fprintf(stderr, "Usage: generate_list TASKS FILE [SHOWN]\n"
                             "Writes a list of TASKS tasks in 50 categories to FILE, all of them\n"
                             "visible or only the first SHOWN.\n");
        return 2;
    }
    QFile file(arguments.at(2));
    // QFile buffers its writes, so a full disk may show only at the flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !vexo::bench::writeListFile({tasks, 50, 0, shown}, file) || !file.flush()) {
        std::fprintf(stderr, "generate_list: %s\n", qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
