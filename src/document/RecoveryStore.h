#pragma once

#include "platform/FileIdentity.h"
#include "platform/MessageBoxService.h"
#include "platform/PrivateFolder.h"
#include "platform/XmlDocument.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vexo {

class Clock;

class CopyClaim;

// A recovery copy of a list with unsaved changes.
struct RecoveryCopy {
    // The copy's own file in the recovery folder.
    QString path;
    // The list file it belongs to; empty when the copy is too damaged to say.
    QString listPath;
    QDateTime written;
    // The list file was written at the copy's time or later (by anyone, or merely touched).
    bool listWrittenSince = false;
    // The digest of the copy's base (see CopyBase) as the copy names it; empty when it names
    // none (a copy written before bases were kept, or without a base known) or when no base of
    // that version is kept beside it.
    QByteArray baseDigest;
    // Found pending, the copy of a window that is gone is claimed: its owner's lock is held
    // until the last value of this copy goes, so that no other window finds it pending while
    // this one offers or restores it. None for a copy of no window's.
    std::shared_ptr<const CopyClaim> claim;
};

// The lock of a gone window's copies, taken by the window that offers them. When it goes, the
// lock file goes too if that window has no copies left, then the folders left empty.
class CopyClaim {
public:
    CopyClaim(PrivateFolder folder, QString owner, std::unique_ptr<QFile> lock);
    Q_DISABLE_COPY_MOVE(CopyClaim)
    ~CopyClaim();

private:
    PrivateFolder folder_;
    QString owner_;
    std::unique_ptr<QFile> lock_;
};

// The version of the list file that a window's unsaved changes were made on, as the window
// knows it: the file it read or wrote, that version's identity and its digest
// (versionDigestAlgorithm). Kept beside the copy, it lets a restore merge the copy's changes
// into what the file got since.
struct CopyBase {
    QString file;
    FileIdentity identity;
    QByteArray digest;
};

// A copy that cannot be read; it is kept where keptAt says. The description names the copy's
// list (or the copy, when it is too damaged to name one), the reason and where it is kept.
class UnreadableCopy : public xml::XmlError {
public:
    UnreadableCopy(const RecoveryCopy& copy, const QString& reason, const QString& keptAt);
    // The list's path, or the copy's when it names none.
    QString whose() const { return whose_; }
    QString reason() const { return reason_; }

private:
    QString whose_;
    QString reason_;
};

// Keeps one copy of each list with unsaved changes in the user's state folder, so that a crash
// or a power cut loses no typing. A copy names its list on its first lines (and, after a space,
// the digest of its base), then holds the bytes a Save would write. Its file name is the list's
// absolute path with '%' written "%25" and '/' written "%2F", followed by ".OWNER" (the writing
// window's id, see newOwner) and ".recovery.xml"; a path too long for a file name is named by
// its hash instead. Its base, the list file's bytes the changes were made on, is kept under the
// copy's name with ".base.xml" for ".recovery.xml", and goes with the copy. The folders are
// the user's alone: one that others could write to or that is a link is refused, and no copy
// is written, read or removed through a link.
class RecoveryStore {
public:
    // The copies live in STATEHOME/vexotodo/recovery.
    explicit RecoveryStore(const QString& stateHome);
    // $XDG_STATE_HOME when it is an absolute path, else ~/.local/state.
    static QString userStateHome();

    QString folder() const { return folder_; }
    // A window's copies carry its owner id in their names (none: a copy of no window's), so
    // that two windows never write, replace or remove each other's copy. A window holds a lock
    // on OWNER.lock while it has copies; a copy is pending only when its owner's lock is free
    // (the window is gone, however it ended), and is then claimed by taking that lock.
    static QString newOwner();
    QString copyPathFor(const QString& listPath, const QString& owner = QString()) const;
    // The files of every copy of the list, of any window, pending or not.
    std::vector<QString> copyPathsFor(const QString& listPath) const;
    // The owner's lock, held while the returned file is open; throws FileError.
    std::unique_ptr<QFile> claimOwner(const QString& owner) const;
    // The owner has no copies left: its lock file goes, with the folders left empty.
    void releaseOwner(const QString& owner) const;

    // Writes the list's copy as a Save writes a list (atomically), but without reading it back
    // where its encoding cannot change it (see xml::Document::writeUnchecked); throws Error
    // (FolderRefused for a folder that is not the user's own). The base is kept beside it: its
    // file is copied once per base, and only while it is still that version; when it is not
    // (another writer came first), the copy names no base.
    void write(const QString& listPath, const xml::Document& document, const QString& owner = QString(),
               const std::optional<CopyBase>& base = std::nullopt) const;
    // Opens the folders, creating them when missing, as write() does; throws as write() does.
    void prepareFolder() const;
    // Removes what the process `pid` left of a copy it was ended in the middle of writing.
    void removeUnfinishedWriteOf(qint64 pid) const;
    // Deletes the list's copy if there is one, and the folders that this leaves empty; throws
    // FileError when a copy stays.
    void remove(const QString& listPath, const QString& owner = QString()) const;
    // Deletes that very copy (of a window that is gone), and what it leaves empty.
    void removeCopy(const RecoveryCopy& copy) const;
    // A restored copy becomes the owner's; returns it under its new name.
    RecoveryCopy adopt(const RecoveryCopy& copy, const QString& owner) const;

    // The list's copy, whenever the list file does not hold exactly what it holds (whatever the
    // times); a copy that holds the list file's very bytes is removed on the way. The copy comes
    // claimed (see RecoveryCopy::claim); the store's own claims do not hide a copy from it.
    std::optional<RecoveryCopy> pendingCopyFor(const QString& listPath) const;
    // Every such copy, the newest first, with the copies too damaged to name their list.
    std::vector<RecoveryCopy> pendingCopies() const;
    // The copy read as a list. A copy that cannot be read is renamed aside, so that it is kept
    // for the user and no later copy replaces it, and UnreadableCopy says why and where it is.
    xml::Document read(const RecoveryCopy& copy) const;
    // The copy's base read as a list, when the copy names one and its file holds exactly that
    // version; nothing otherwise (then the copy can only be restored whole).
    std::optional<xml::Document> readBase(const RecoveryCopy& copy) const;

private:
    std::optional<PrivateFolder> openFolder(bool create) const;
    // The pending copies, of one list only when it is given.
    std::vector<RecoveryCopy> pendingCopiesOf(const std::optional<QString>& absoluteList) const;
    std::optional<RecoveryCopy> pendingCopyAt(const PrivateFolder& folder, const QString& name) const;
    // The claim of the owner's copies, shared with this store's claim still held; nothing when
    // the owner's window (or another that claimed them) holds its lock.
    std::shared_ptr<const CopyClaim> claim(const QString& owner) const;
    // Whether the owner's lock is held by its window, or by another window that claimed it.
    bool isHeldElsewhere(const PrivateFolder& folder, const QString& owner) const;
    // Removes the lock file of an owner that is gone and has no copies left.
    void removeLockOfGone(const PrivateFolder& folder, const QString& owner) const;
    // Removes a base whose copy is gone and whose window is too.
    void removeOrphanBase(const PrivateFolder& folder, const QString& name, const QStringList& names) const;

    QString stateHome_;
    QString folder_;
    // The claims this store holds, by owner.
    mutable std::map<QString, std::weak_ptr<const CopyClaim>> claims_;
};

// "Unsaved changes of LIST from DATE TIME were found. Restore them?", saying so when the list
// file was written after the copy, and whether the copy is then merged with what the file got
// since (it keeps its base) or replaces it.
QString restoreQuestion(const RecoveryCopy& copy, const Clock& clock);
// At start-up with copies of several lists: one question that names each list and the time of
// its copy (and what the single question says of a list file written since), the newest first,
// asking which to restore; the others stay.
ChoiceRequest restoreChoice(const std::vector<RecoveryCopy>& copies, const Clock& clock);

} // namespace vexo
