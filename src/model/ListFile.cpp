#include "model/ListFile.h"

#include "platform/AtomicFile.h"
#include "platform/Error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <future>
#include <new>

namespace vexo {

namespace {

constexpr auto digestAlgorithm = versionDigestAlgorithm;
// Links that lead on to links beyond this are a loop.
constexpr int maxLinksFollowed = 40;

// The target changed between the merge and the rename.
struct ChangedBeforeRename {};

QByteArray digestOf(QByteArrayView bytes) {
    return QCryptographicHash::hash(bytes, digestAlgorithm);
}

QString changedUnreadable(const QString& path, const QString& reason) {
    return QStringLiteral("The list file %1 was changed by another program and is no readable list now: %2\n"
                          "Save List again to replace it with the open list.")
        .arg(path, reason);
}

// The fingerprints of a list the board cannot show either are none: such a list is never
// saved, and the board build reports what is wrong with it.
ListFingerprints fingerprintsOrNone(const xml::Document& list) {
    try {
        return ListFingerprints::ofIdentified(list);
    } catch (const xml::XmlError&) {
        return {};
    }
}

} // namespace

QString resolvedTarget(const QString& path) {
    QFileInfo info(path);
    for (int links = 0; info.isSymLink() && links < maxLinksFollowed; ++links) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty()) {
            return canonical;
        }
        // A link to a file that does not exist (yet): where it would be.
        info = QFileInfo(info.symLinkTarget());
    }
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty()) {
        return canonical;
    }
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

ListFile::ListFile(const QString& path) : path_(path), target_(resolvedTarget(path)) {}

ListFile::Read ListFile::readTarget() const {
    QFile file(target_);
    xml::openForReading(file);
    const std::optional<FileIdentity> before = fileIdentityOf(file.handle());
    Read read;
    read.document.loadFrom(file);
    // The same open file read once more: whatever replaced the path meanwhile is not in it, and
    // a rewrite in place shows in its identity.
    QCryptographicHash digest(digestAlgorithm);
    if (file.seek(0) && digest.addData(&file)) {
        const std::optional<FileIdentity> after = fileIdentityOf(file.handle());
        if (before && after && *before == *after) {
            read.version.digest = digest.result();
        }
    }
    read.version.identity = before.value_or(FileIdentity{});
    return read;
}

xml::Document ListFile::read() {
    target_ = resolvedTarget(path_);
    Read read = readTarget();
    version_ = read.version;
    base_ = fingerprintsOrNone(read.document);
    return read.document;
}

void ListFile::takeBoardStamps(const xml::Document& list) {
    if (!base_.withoutCreationDate.empty()) {
        base_ = fingerprintsOrNone(list);
    }
}

DiskState ListFile::diskState() const {
    const std::optional<FileIdentity> now = fileIdentityOf(path_);
    if (version_ && now && *now == version_->identity) {
        return DiskState::Unchanged;
    }
    if (resolvedTarget(path_) != target_) {
        return DiskState::Redirected;
    }
    return now ? DiskState::Changed : DiskState::Gone;
}

std::optional<MergeReport> ListFile::mergeFromDisk(const xml::Document& list) {
    Read theirs;
    try {
        theirs = readTarget();
    } catch (const Error&) {
        takeAsMerged();
        throw;
    }
    if (version_ && !version_->digest.isEmpty() && theirs.version.digest == version_->digest) {
        version_ = theirs.version;
        return std::nullopt;
    }
    MergeOutcome merged = mergeLists(list, base_, theirs.document);
    base_ = std::move(merged.theirs);
    version_ = theirs.version;
    return std::move(merged.report);
}

MergeReport ListFile::mergeIntoCopy(const xml::Document& copy, const QByteArray& baseDigest,
                                    const std::function<xml::Document()>& readBase) {
    try {
        Read theirs = readTarget();
        MergeReport report;
        if (theirs.version.digest == baseDigest) {
            // Still the version the changes were made on (the common case): nothing to merge.
            base_ = fingerprintsOfBase(theirs.document, copy);
        } else {
            base_ = fingerprintsOfBase(readBase(), copy);
            MergeOutcome merged = mergeLists(copy, base_, theirs.document);
            base_ = std::move(merged.theirs);
            report = std::move(merged.report);
        }
        version_ = theirs.version;
        return report;
    } catch (const Error&) {
        // Restored whole: the copy replaces that version.
        base_ = {};
        takeAsMerged();
        throw;
    }
}

void ListFile::takeAsMerged() {
    if (const std::optional<FileIdentity> now = fileIdentityOf(target_)) {
        version_ = DiskVersion{*now, {}};
    }
}

void ListFile::checkBeforeRename() const {
    if (beforeRename_) {
        beforeRename_();
    }
    if (!version_) {
        return; // a file this list has not read or written yet: nothing to merge with
    }
    const std::optional<FileIdentity> now = fileIdentityOf(path_);
    if (now ? *now == version_->identity : resolvedTarget(path_) == target_) {
        return; // unchanged, or gone and written again
    }
    throw ChangedBeforeRename{};
}

void ListFile::write(const xml::Document& list) {
    // What a save knows of the version it writes (its fingerprints, its digest) is taken beside
    // the writing, on threads of their own: both only read (the document, the bytes), and at a
    // million tasks they were a fifth of the save. A failed write waits for them and drops them.
    std::future<ListFingerprints> written =
        std::async(std::launch::async, [&list] { return fingerprintsOrNone(list); });
    list.writeCommitted([&](QByteArrayView bytes) {
        std::future<QByteArray> digest = std::async(std::launch::async, [bytes] { return digestOf(bytes); });
        AtomicFileWriter file(target_);
        file.write(bytes);
        const std::optional<FileIdentity> identity = file.commit([&] { checkBeforeRename(); });
        // A device or a pipe has no versions.
        version_ = identity ? std::optional(DiskVersion{*identity, digest.get()}) : std::nullopt;
    });
    base_ = written.get();
}

SaveOutcome ListFile::save(const xml::Document& list) {
    SaveOutcome outcome;
    for (int merges = 0;; ++merges) {
        try {
            write(list);
            outcome.saved = true;
            if (outcome.merged) {
                outcome.merged->unsavedChangesKept = false; // written now
            }
            return outcome;
        } catch (const ChangedBeforeRename&) {
            // Merged below.
        } catch (const Error& error) {
            outcome.failure = error.description();
            return outcome;
        } catch (const std::bad_alloc&) {
            outcome.failure = notEnoughMemory;
            return outcome;
        }
        if (diskState() == DiskState::Redirected) {
            outcome.redirected = true;
            return outcome;
        }
        if (merges == maxMerges) {
            outcome.failure =
                QStringLiteral("The list file %1 kept changing while it was being saved. The open "
                               "list holds what was merged so far; save it again in a moment.")
                    .arg(path_);
            return outcome;
        }
        try {
            if (std::optional<MergeReport> report = mergeFromDisk(list)) {
                if (outcome.merged) {
                    outcome.merged->append(*report);
                } else {
                    outcome.merged = std::move(report);
                }
            }
        } catch (const Error& error) {
            outcome.failure = changedUnreadable(path_, error.description());
            return outcome;
        }
    }
}

} // namespace vexo
