/*
 * Reads the memory figures that Linux reports for the calling process under /proc, and restarts
 * their peak.
 */
#include "support/ProcessMemory.h"

#include <QByteArray>
#include <QFile>
#include <QList>

namespace vexo::bench {

long statusKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            // A line "VmRSS:    1234 kB" asked for as "VmRSS:" leaves "1234 kB" after the trim,
            // and 1234 before the space.
            return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

bool resetPeakMemory() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

} // namespace vexo::bench
