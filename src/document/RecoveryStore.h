#pragma once

#include "platform/XmlDocument.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace vexo {

class Clock;

// A recovery copy of a list with unsaved changes.
struct RecoveryCopy {
    // The copy's own file in the recovery folder.
    QString path;
    // The list file it belongs to.
    QString listPath;
    QDateTime written;
};

// Keeps one copy of each list with unsaved changes in the user's state folder, so that a crash
// or a power cut loses no typing. A copy holds the bytes a Save would write, so the user can
// also open it as a list; its file name is the list's absolute path with '%' written "%25" and
// '/' written "%2F", followed by ".recovery.xml". Only the user may read it.
class RecoveryStore {
public:
    // The copies live in STATEHOME/vexotodo/recovery.
    explicit RecoveryStore(const QString& stateHome);
    // $XDG_STATE_HOME when it is an absolute path, else ~/.local/state.
    static QString userStateHome();

    QString folder() const { return folder_; }
    QString copyPathFor(const QString& listPath) const;

    // Writes the list's copy as a Save writes a list (atomically), but without reading it back
    // where its encoding cannot change it (see xml::Document::saveUnchecked); throws Error.
    void write(const QString& listPath, const xml::Document& document) const;
    // Deletes the list's copy if there is one, and the folders that this leaves empty; throws
    // FileError when a copy stays.
    void remove(const QString& listPath) const;

    // The list's copy when it is newer than the list file or the list file is gone.
    std::optional<RecoveryCopy> pendingCopyFor(const QString& listPath) const;
    // Every such copy, the newest first.
    std::vector<RecoveryCopy> pendingCopies() const;
    // The copy read as a list. A copy that cannot be read is renamed aside, so that it is kept
    // for the user and no later copy replaces it, and xml::XmlError says why and where it is.
    xml::Document read(const RecoveryCopy& copy) const;

private:
    std::optional<RecoveryCopy> pendingCopyAt(const QString& copyPath, const QString& listPath) const;

    QString stateHome_;
    QString folder_;
};

// "Unsaved changes of LIST from DATE TIME were found. Restore them?"
QString restoreQuestion(const RecoveryCopy& copy, const Clock& clock);

} // namespace vexo
