#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace vexo::fuzz {

// A list that loaded but does not come back from its save as it was saved.
class RoundTripFailure : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Takes the bytes of a list file through everything that reads or rewrites a list: the load
// (in tiny pieces and in its own, each against a parse of the whole bytes, LoaderMismatch),
// the board build's walk, the housekeeping removal, the category look-ups, the filter pass,
// the sort with every pair of keys, the four writers into `folder`, the save and a reload.
// Reported failures are fine; a crash, a leak, undefined behaviour or a list that loaded but
// does not save and reopen as saved (RoundTripFailure) is not.
void runListFilePipeline(const QByteArray& bytes, const QString& folder);

} // namespace vexo::fuzz
