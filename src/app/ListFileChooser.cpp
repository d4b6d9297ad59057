#include "app/ListFileChooser.h"

#include "platform/SettingsStore.h"

namespace vexo {

namespace {

const QString listFileFilter = QStringLiteral("Task List (*.xml)|*.xml");
const QString listFileSuffix = QStringLiteral("xml");
const QString fileSection = QStringLiteral("File");
const QString pathKey = QStringLiteral("Path");

} // namespace

std::optional<FileDialogResult> ListFileChooser::choose(FileDialogMode mode, const QString& title) {
    FileDialogRequest request;
    request.mode = mode;
    request.initDir = settings_.read(fileSection, pathKey, QString());
    request.filter = listFileFilter;
    request.title = title;
    // The Open dialog shows *.xml files only, so a list saved without the suffix would be lost
    // from sight; the dialog's own overwrite check should see the name that gets written.
    if (mode == FileDialogMode::Save) {
        request.defaultSuffix = listFileSuffix;
    }
    FileDialogResult chosen = dialog_.show(request);
    if (chosen.cancelled) {
        return std::nullopt;
    }
    if (mode == FileDialogMode::Save) {
        chosen.addSuffixIfNone(listFileSuffix);
    }
    return chosen;
}

void ListFileChooser::rememberFolder(const FileDialogResult& chosen) {
    settings_.write(fileSection, pathKey, chosen.folder());
}

} // namespace vexo
