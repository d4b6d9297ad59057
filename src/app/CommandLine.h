#pragma once

#include <QString>
#include <QStringList>
#include <iosfwd>
#include <optional>

namespace vexo::CommandLine {

inline constexpr int exitSuccess = 0;
inline constexpr int exitUsage = 2;

// What `vexotodo [LIST]` asks for. For --help, --version and bad arguments the answer has
// been printed already and the program ends with exitStatus, before any window exists.
struct StartRequest {
    // A list to open after start-up; empty for none.
    QString listPath;
    std::optional<int> exitStatus;
};

// arguments as the program receives them, the program's name first.
StartRequest parse(const QStringList& arguments, std::ostream& out, std::ostream& err);

} // namespace vexo::CommandLine
