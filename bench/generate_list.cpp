// Writes a generated task list file of a chosen size, for whole-process runs on large lists.
#include "support/ListGenerator.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool isNumber = false;
    const int tasks = arguments.size() == 3 ? arguments.at(1).toInt(&isNumber) : 0;
    if (!isNumber || tasks < 0) {
        std::fprintf(stderr, "Usage: generate_list TASKS FILE\n"
                             "Writes a list of TASKS visible tasks in 50 categories to FILE.\n");
        return 2;
    }
    QFile file(arguments.at(2));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !vexo::bench::writeListFile({tasks, 50}, file) || !file.flush()) {
        std::fprintf(stderr, "generate_list: %s\n", qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
