#pragma once

#include <QStringList>
#include <iosfwd>

namespace vexo {

class Clock;

// vexotodo-sync: one list and one calendar collection made one, both ways.
namespace SyncCommand {

// arguments as the program receives them, without the program name. Exit status 0 on
// success, 1 when the sync failed, 2 for bad arguments.
int run(const QStringList& arguments, const Clock& clock, std::ostream& out, std::ostream& err);

} // namespace SyncCommand

} // namespace vexo
