/*
 * Lets a writer throw on failure while its caller gets a plain result to check.
 */
#include "export/ExportResult.h"

#include "platform/Error.h"

namespace vexo {

ExportResult exportResultOf(const std::function<void()>& write) {
    const std::optional<QString> failure = failureOf(write);
    return failure ? ExportResult{false, *failure, {}} : ExportResult{};
}

} // namespace vexo
