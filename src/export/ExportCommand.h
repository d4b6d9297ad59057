#pragma once

#include <QString>
#include <QStringList>
#include <iosfwd>

namespace vexo {

class Clock;

// vexotodo-export: a list file exported from the command line exactly as the program's export
// dialog writes it. The boxes the program would show go to the error stream, same texts.
namespace ExportCommand {

inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;

// arguments as the program receives them, without the program name.
int run(const QStringList& arguments, const Clock& clock, std::ostream& out, std::ostream& err);

} // namespace ExportCommand

} // namespace vexo
