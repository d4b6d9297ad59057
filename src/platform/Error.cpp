/*
 * Turns the exceptions of a step into text, to be returned or shown in an error box.
 */
#include "platform/Error.h"

#include "platform/MessageBoxService.h"

#include <new>

namespace vexo {

Error::Error(const QString& description) : std::runtime_error(description.toUtf8().toStdString()) {}

// Exceptions not derived from std::exception pass through to the caller.
std::optional<QString> failureOf(const std::function<void()>& step) {
    try {
        step();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler must come first.
        return notEnoughMemory;
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

bool runReported(const QString& prefix, MessageBoxService& messages, const std::function<void()>& step) {
    const std::optional<QString> failure = failureOf(step);
    if (!failure) {
        return true;
    }
    messages.showError(prefix + *failure);
    return false;
}

} // namespace vexo
