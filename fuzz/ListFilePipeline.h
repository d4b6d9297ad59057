#pragma once

#include <QByteArray>
#include <QString>

namespace vexo::fuzz {

// Takes the bytes of a list file through everything that reads or rewrites a list: the load,
// the board build's walk, the housekeeping removal, the category look-ups, the filter pass,
// the sort with every pair of keys, the four writers into `folder`, and the save.
// Reported failures are fine; a crash, a leak or undefined behaviour is not.
void runListFilePipeline(const QByteArray& bytes, const QString& folder);

} // namespace vexo::fuzz
