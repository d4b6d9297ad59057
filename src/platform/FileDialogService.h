#pragma once

#include <QString>

namespace vexo {

enum class FileDialogMode { Open, Save };

struct FileDialogRequest {
    FileDialogMode mode = FileDialogMode::Open;
    QString initDir;
    // "Description|pattern", e.g. "Task List (*.xml)|*.xml".
    QString filter;
    QString title;
    QString fileName;
    // Added by a save dialog to a typed name without one (and seen by its overwrite check).
    QString defaultSuffix;
};

struct FileDialogResult {
    bool cancelled = true;
    // The chosen full path.
    QString fileName;
    // The file's own name, without its folder.
    QString fileTitle;

    // The folder the next dialog opens in, with its final separator: the full path without
    // the file title, or the path's own folder when the title is not its end.
    QString folder() const;
    // A name chosen without a suffix gets this one, in the path and in the title alike.
    void addSuffixIfNone(const QString& suffix);
};

// The platform's open and save dialog.
class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    virtual FileDialogResult show(const FileDialogRequest& request) = 0;
};

} // namespace vexo
