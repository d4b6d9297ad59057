#pragma once

#include "platform/FileDialogService.h"

#include <QString>
#include <optional>

namespace vexo {

class SettingsStore;

// The file dialog of the list commands: task list files only, opened in the folder that the
// last chosen list was in.
class ListFileChooser {
public:
    ListFileChooser(FileDialogService& dialog, SettingsStore& settings)
        : dialog_(dialog), settings_(settings) {}

    // Nothing when the user cancelled. A name saved without a suffix gets ".xml".
    std::optional<FileDialogResult> choose(FileDialogMode mode, const QString& title);
    // The next dialog opens in the chosen file's folder, also in a later run.
    void rememberFolder(const FileDialogResult& chosen);

private:
    FileDialogService& dialog_;
    SettingsStore& settings_;
};

} // namespace vexo
