#pragma once

#include "model/ListFingerprints.h"
#include "model/ListMerge.h"
#include "platform/FileIdentity.h"
#include "platform/XmlDocument.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace vexo {

// The list file as the list last read or wrote it.
struct DiskVersion {
    FileIdentity identity;
    // BLAKE2b-256 of its bytes; empty when the file changed while it was being read.
    QByteArray digest;
};

// What the list's path leads to now, against the version the list last read or wrote.
enum class DiskState {
    Unchanged,
    Changed,
    // Deleted or moved away.
    Gone,
    // The path (a symbolic link, or a file that was replaced by one) leads to another file.
    Redirected,
};

struct SaveOutcome {
    bool saved = false;
    // The path leads to another file now: nothing was written; the caller asks where to save.
    bool redirected = false;
    // Why the list was not saved, without a prefix.
    QString failure;
    // What changed on disk and was merged into the list before it was written (the list has
    // changed then, also when the save failed later).
    std::optional<MergeReport> merged;
};

// One list file with other writers: knows which version of the file the list last read or
// wrote (its identity, a digest and the fingerprints of its tasks, the base of the next merge)
// and never writes over a version it has not merged. Every writer of a list file goes through
// save(), so that an open window and a sync run never lose each other's changes.
class ListFile {
public:
    // At most this many merges in one save, while the file keeps changing.
    static constexpr int maxMerges = 3;

    // path: the list file as the user named it; it may be a symbolic link.
    explicit ListFile(const QString& path);

    QString path() const { return path_; }
    // The file the list reads and writes: where the path led when the list was read. A list
    // opened through a symbolic link keeps writing it.
    QString target() const { return target_; }
    const std::optional<DiskVersion>& version() const { return version_; }
    const ListFingerprints& base() const { return base_; }

    // Reads the list: its tasks get the identifiers they lack (as the board build gives them);
    // the version read becomes the base. Any well-formed file is read, also one the board
    // cannot show. A file that cannot be read or parsed throws FileError or xml::XmlError
    // with the description xml::Document::load gives, and the list file stays as it was.
    xml::Document read();
    // The board build has given the list just read the creation stamps its tasks lacked, in
    // memory: the base takes them, so that they are no change of the list.
    void takeBoardStamps(const xml::Document& list);

    // One file-status call (more only when the file has changed).
    DiskState diskState() const;

    // Reads the file as it is now and merges it into list (see mergeLists); that version is
    // the base from then on. Nothing when the file holds the bytes last read or written (only
    // touched). A version that cannot be read throws as read(); it is then taken as merged, so
    // that the next save replaces it once the caller has told the user.
    std::optional<MergeReport> mergeFromDisk(const xml::Document& list);

    // A recovery copy of the list is restored: its changes were made on a base, the file as
    // the copy's window last read or wrote it (baseDigest, see DiskVersion). The file as it is
    // now is merged into copy (see mergeLists) and is the version and base from then on, so that
    // neither the copy's changes nor what the file got since is lost. readBase gives the base;
    // it is called only when the file is no longer that version. Throws as mergeFromDisk, and
    // what readBase throws.
    MergeReport mergeIntoCopy(const xml::Document& copy, const QByteArray& baseDigest,
                              const std::function<xml::Document()>& readBase);

    // The version on disk now counts as merged: it cannot be read, and the caller has told the
    // user so; the next save replaces it.
    void takeUnreadableAsMerged();

    // Writes list to the target as the atomic writer does. Just before the rename it checks
    // that the target is still the version the list last read, wrote or merged; if another
    // writer changed it, the save merges that version into list first and tries again, up to
    // maxMerges times. A target that is gone is written again. When nothing changed on disk,
    // the check costs one file-status call and nothing is read.
    SaveOutcome save(const xml::Document& list);

    // Runs in every save between the merge and the rename (tests put a change there).
    void setBeforeRename(std::function<void()> hook) { beforeRename_ = std::move(hook); }

private:
    struct Read {
        xml::Document document;
        DiskVersion version;
    };
    Read readTarget() const;
    void write(const xml::Document& list);
    void checkBeforeRename() const;

    QString path_;
    QString target_;
    std::optional<DiskVersion> version_;
    ListFingerprints base_;
    std::function<void()> beforeRename_;
};

// The file a path leads to: symbolic links and the folders on the way resolved, also where
// the file or the link's target does not exist (yet).
QString resolvedTarget(const QString& path);

} // namespace vexo
