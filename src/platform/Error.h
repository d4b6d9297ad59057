#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

namespace vexo {

class MessageBoxService;

// The one base of the program's failures; what() is a readable description (UTF-8).
class Error : public std::runtime_error {
public:
    explicit Error(const QString& description);
    QString description() const { return QString::fromUtf8(what()); }
};

// A file that cannot be read or written.
class FileError : public Error {
public:
    using Error::Error;
};

// Why a list could not be read or worked on when memory ran out.
inline const QString notEnoughMemory = QStringLiteral("There is not enough memory for this list.");

// Runs a step and returns the description of its failure, or nothing when it succeeded; memory
// that ran out is said plainly. The step's own locals (an open file among them) are gone by the
// time this returns.
std::optional<QString> failureOf(const std::function<void()>& step);

// Runs a step; a failure is shown as an error box with the caller's prefix and the failure's
// description. True when the step succeeded.
bool runReported(const QString& prefix, MessageBoxService& messages, const std::function<void()>& step);

} // namespace vexo
