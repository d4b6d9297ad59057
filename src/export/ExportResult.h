#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace vexo {

// What came of an export: ok, or why it failed. The reason comes without the prefix of its
// format's message (ExportFormat::errorPrefix), which whoever reports it adds.
struct ExportResult {
    bool ok = true;
    QString errorText;
    // What the export met and went past, in the order met (a class cell out of range); each is
    // a message of its own, reported before the failure.
    QStringList notices;
};

// Runs a writer's steps; a failure they throw becomes the result's reason.
ExportResult exportResultOf(const std::function<void()>& write);

} // namespace vexo
