#include "document/RecoveryStore.h"

#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/PrivateFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <climits>

namespace vexo {

namespace {

const QString copySuffix = QStringLiteral(".recovery.xml");
const QString asideSuffix = QStringLiteral(".unreadable");
// Shorter than the copy's ending, so that a base's name fits wherever its copy's does.
const QString baseSuffix = QStringLiteral(".base.xml");
const QByteArray copyMagic = QByteArrayLiteral("VexoTODO recovery copy\n");
const QByteArray baseMagic = QByteArrayLiteral("VexoTODO recovery base\n");
constexpr qint64 piece = 64 * 1024;
// Far beyond any path the system accepts (PATH_MAX is 4096 bytes, each at most three here).
constexpr qint64 longestPathLine = 16 * 1024;

QString absoluteListPath(const QString& listPath) {
    return QDir::cleanPath(QFileInfo(listPath).absoluteFilePath());
}

bool fitsAsFileName(const QString& name) {
    return QFile::encodeName(name).size() <= NAME_MAX;
}

QString hashOf(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString ownerPart(const QString& owner) {
    return owner.isEmpty() ? QString() : QLatin1Char('.') + owner;
}

// The list's path spelt into one file name, then the owner's id; a path longer than a file name
// may be is named by its hash (the copy names its list inside either way).
QString copyFileName(const QString& absoluteList, const QString& owner) {
    QString name = absoluteList;
    name.replace(u'%', QStringLiteral("%25")).replace(u'/', QStringLiteral("%2F"));
    name += ownerPart(owner) + copySuffix;
    return fitsAsFileName(name) ? name : hashOf(absoluteList) + ownerPart(owner) + copySuffix;
}

// The id of the window that wrote the copy, or nothing for a copy of no window's.
QString ownerOfName(const QString& name) {
    static const QRegularExpression ownerId(QStringLiteral("\\.([0-9a-f]{16})$"));
    const QRegularExpressionMatch match = ownerId.match(name.chopped(copySuffix.size()));
    return match.hasMatch() ? match.captured(1) : QString();
}

// The list path a readable copy name spells, or an empty text for a hashed or foreign name.
QString listPathOfName(const QString& name) {
    const QString owner = ownerOfName(name);
    const QString spelt = name.chopped(copySuffix.size() + ownerPart(owner).size());
    const QString listPath = QUrl::fromPercentEncoding(spelt.toUtf8());
    return QDir::isAbsolutePath(listPath) ? listPath : QString();
}

// The name of the base kept beside the copy of that name.
QString baseNameOf(const QString& copyName) {
    return copyName.chopped(copySuffix.size()) + baseSuffix;
}

QString lockName(const QString& owner) {
    return owner + QStringLiteral(".lock");
}

// The path is percent-encoded, spaces included, so that the space before the base's digest
// parts them.
QByteArray headerOf(const QString& absoluteList, const QByteArray& baseDigest) {
    return copyMagic + QUrl::toPercentEncoding(absoluteList, "/") +
           (baseDigest.isEmpty() ? QByteArray() : ' ' + baseDigest.toHex()) + '\n';
}

struct CopyHeader {
    // Empty when the copy does not begin with it.
    QString listPath;
    QByteArray baseDigest;
};

// The copy's first lines, leaving the file at the list's bytes.
CopyHeader readHeader(QFile& file) {
    if (file.readLine(copyMagic.size() + 1) != copyMagic) {
        return {};
    }
    const QByteArray line = file.readLine(longestPathLine);
    if (!line.endsWith('\n')) {
        return {};
    }
    const QList<QByteArray> parts = line.chopped(1).split(' ');
    const QString listPath = QUrl::fromPercentEncoding(parts.front());
    if (!QDir::isAbsolutePath(listPath)) {
        return {};
    }
    return {listPath, parts.size() == 2 ? QByteArray::fromHex(parts.back()) : QByteArray()};
}

// The digest a base file names on its first lines, leaving the file at the list's bytes; empty
// when it does not begin so.
QByteArray readBaseHeader(QFile& file) {
    if (file.readLine(baseMagic.size() + 1) != baseMagic) {
        return {};
    }
    const QByteArray line = file.readLine(2 * 64 + 2);
    return line.endsWith('\n') ? QByteArray::fromHex(line.chopped(1)) : QByteArray();
}

// The digest the base file of that name holds, or nothing when there is none.
QByteArray baseDigestIn(const PrivateFolder& folder, const QString& name) {
    if (!folder.status(name)) {
        return {};
    }
    try {
        return readBaseHeader(*folder.openForReading(name));
    } catch (const FileError&) {
        return {};
    }
}

void writeAll(QFile& out, const QByteArray& bytes) {
    if (out.write(bytes) != bytes.size()) {
        throw FileError(
            QStringLiteral("The file %1 cannot be written: %2").arg(out.fileName(), out.errorString()));
    }
}

// Writes the base's digest, then the bytes of its file into `out`; throws FileError when the
// file is no longer that version.
void copyBase(const CopyBase& base, QFile& out) {
    QFile list(base.file);
    const auto changed = [&] {
        return FileError(QStringLiteral("The list file %1 is no longer the version the changes were made on.")
                             .arg(base.file));
    };
    if (!list.open(QIODevice::ReadOnly) || fileIdentityOf(list.handle()) != base.identity) {
        throw changed();
    }
    writeAll(out, baseMagic + base.digest.toHex() + '\n');
    QCryptographicHash digest(versionDigestAlgorithm);
    for (QByteArray bytes = list.read(piece); !bytes.isEmpty(); bytes = list.read(piece)) {
        digest.addData(bytes);
        writeAll(out, bytes);
    }
    if (list.error() != QFile::NoError || digest.result() != base.digest ||
        fileIdentityOf(list.handle()) != base.identity) {
        throw changed();
    }
}

// Keeps the base beside the copy of that name, written only when the one there is of another
// version; returns the digest for the copy to name, empty when the base cannot be kept.
QByteArray keepBase(const PrivateFolder& folder, const QString& copyName,
                    const std::optional<CopyBase>& base) {
    const QString name = baseNameOf(copyName);
    if (base && baseDigestIn(folder, name) == base->digest) {
        return base->digest;
    }
    try {
        if (base) {
            folder.replaceFile(name, [&](QFile& out) { copyBase(*base, out); });
            return base->digest;
        }
    } catch (const FileError&) {
        // The window merges what changed the file, and a later copy names that version.
    }
    folder.removeFile(name);
    return {};
}

// Deletes the copy of that name and its base.
void removeCopyFiles(const PrivateFolder& folder, const QString& name) {
    folder.removeFile(name);
    folder.removeFile(baseNameOf(name));
}

// Whether the rest of the copy (after its header) holds the bytes of the list file.
bool holdsTheSameBytes(QFile& copy, const QString& listPath) {
    QFile list(listPath);
    if (!list.open(QIODevice::ReadOnly) || copy.size() - copy.pos() != list.size()) {
        return false;
    }
    while (!list.atEnd()) {
        if (copy.read(piece) != list.read(piece)) {
            return false;
        }
    }
    return true;
}

// Renames the copy to NAME.unreadable (or .unreadable2, ...) and returns where it is now.
QString setAside(const PrivateFolder& folder, const QString& name) {
    const QString stem = fitsAsFileName(name + asideSuffix + QStringLiteral("999")) ? name : hashOf(name);
    try {
        // Without its copy the base serves nothing.
        folder.removeFile(baseNameOf(name));
        for (int n = 1;; ++n) {
            const QString target = stem + asideSuffix + (n > 1 ? QString::number(n) : QString());
            if (folder.renameToFreeName(name, target)) {
                return folder.filePath(target);
            }
        }
    } catch (const FileError&) {
        return folder.filePath(name);
    }
}

// Whether the owner has a copy in the folder.
bool hasCopies(const QStringList& names, const QString& owner) {
    const QString ownerEnding = ownerPart(owner) + copySuffix;
    return std::any_of(names.begin(), names.end(), [&](const QString& n) { return n.endsWith(ownerEnding); });
}

} // namespace

CopyClaim::CopyClaim(PrivateFolder folder, QString owner, std::unique_ptr<QFile> lock)
    : folder_(std::move(folder)), owner_(std::move(owner)), lock_(std::move(lock)) {}

CopyClaim::~CopyClaim() {
    try {
        // Removed while still held, so that no one takes the lock of a file that is going.
        if (!hasCopies(folder_.fileNames(), owner_)) {
            folder_.removeFile(lockName(owner_));
        }
    } catch (const FileError&) {
        // An empty lock file of no one's is harmless; it goes with a later look at that owner.
    }
    lock_.reset();
    folder_.removeIfEmpty();
}

RecoveryStore::RecoveryStore(const QString& stateHome)
    : stateHome_(stateHome), folder_(QDir(stateHome).filePath(QStringLiteral("vexotodo/recovery"))) {}

QString RecoveryStore::userStateHome() {
    const QString configured = qEnvironmentVariable("XDG_STATE_HOME");
    if (QDir::isAbsolutePath(configured)) {
        return configured;
    }
    return QDir::homePath() + QStringLiteral("/.local/state");
}

std::optional<PrivateFolder> RecoveryStore::openFolder(bool create) const {
    try {
        return PrivateFolder::open(stateHome_, {QStringLiteral("vexotodo"), QStringLiteral("recovery")},
                                   create);
    } catch (const FolderRefused& refused) {
        throw FolderRefused(refused.description() + QStringLiteral(" No recovery copies are kept there."));
    }
}

QString RecoveryStore::newOwner() {
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

QString RecoveryStore::copyPathFor(const QString& listPath, const QString& owner) const {
    return QDir(folder_).filePath(copyFileName(absoluteListPath(listPath), owner));
}

std::vector<QString> RecoveryStore::copyPathsFor(const QString& listPath) const {
    std::vector<QString> paths;
    const std::optional<PrivateFolder> folder = openFolder(false);
    const QString list = absoluteListPath(listPath);
    for (const QString& name : folder ? folder->fileNames() : QStringList()) {
        if (name.endsWith(copySuffix) && copyFileName(list, ownerOfName(name)) == name) {
            paths.push_back(folder->filePath(name));
        }
    }
    return paths;
}

std::unique_ptr<QFile> RecoveryStore::claimOwner(const QString& owner) const {
    std::unique_ptr<QFile> lock = openFolder(true)->lockFile(lockName(owner));
    if (!lock) {
        throw FileError(QStringLiteral("The recovery copies of %1 are another window's.").arg(owner));
    }
    return lock;
}

void RecoveryStore::releaseOwner(const QString& owner) const {
    if (std::optional<PrivateFolder> folder = openFolder(false)) {
        folder->removeFile(lockName(owner));
        folder->removeIfEmpty();
    }
}

void RecoveryStore::removeCopy(const RecoveryCopy& copy) const {
    if (std::optional<PrivateFolder> folder = openFolder(false)) {
        const QString name = QFileInfo(copy.path).fileName();
        removeCopyFiles(*folder, name);
        removeLockOfGone(*folder, ownerOfName(name));
        folder->removeIfEmpty();
    }
}

RecoveryCopy RecoveryStore::adopt(const RecoveryCopy& copy, const QString& owner) const {
    const std::optional<PrivateFolder> folder = openFolder(false);
    const QString name = QFileInfo(copy.path).fileName();
    const QString adopted = copyFileName(absoluteListPath(copy.listPath), owner);
    if (!folder) {
        throw FileError(QStringLiteral("The folder %1 is gone.").arg(folder_));
    }
    folder->rename(name, adopted);
    // Restored, the copy was merged with the file as it is now, the list's base from then on.
    folder->removeFile(baseNameOf(name));
    removeLockOfGone(*folder, ownerOfName(name));
    RecoveryCopy result = copy;
    result.path = folder->filePath(adopted);
    return result;
}

std::shared_ptr<const CopyClaim> RecoveryStore::claim(const QString& owner) const {
    if (std::shared_ptr<const CopyClaim> held = claims_[owner].lock()) {
        return held;
    }
    std::optional<PrivateFolder> folder = openFolder(false);
    std::unique_ptr<QFile> lock = folder ? folder->lockFile(lockName(owner)) : nullptr;
    if (!lock) {
        return nullptr;
    }
    auto claimed = std::make_shared<const CopyClaim>(std::move(*folder), owner, std::move(lock));
    claims_[owner] = claimed;
    return claimed;
}

bool RecoveryStore::isHeldElsewhere(const PrivateFolder& folder, const QString& owner) const {
    const auto held = claims_.find(owner);
    const bool claimedHere = held != claims_.end() && !held->second.expired();
    return !claimedHere && folder.isLocked(lockName(owner));
}

void RecoveryStore::removeLockOfGone(const PrivateFolder& folder, const QString& owner) const {
    // A lock claimed here goes with its claim.
    if (owner.isEmpty() || folder.isLocked(lockName(owner))) {
        return;
    }
    if (!hasCopies(folder.fileNames(), owner)) {
        folder.removeFile(lockName(owner));
    }
}

void RecoveryStore::removeOrphanBase(const PrivateFolder& folder, const QString& name,
                                     const QStringList& names) const {
    const QString copyName = name.chopped(baseSuffix.size()) + copySuffix;
    const QString owner = ownerOfName(copyName);
    // A window writes the base before its first copy.
    if (names.contains(copyName) || (!owner.isEmpty() && isHeldElsewhere(folder, owner))) {
        return;
    }
    folder.removeFile(name);
    removeLockOfGone(folder, owner);
}

void RecoveryStore::write(const QString& listPath, const xml::Document& document, const QString& owner,
                          const std::optional<CopyBase>& base) const {
    const QString list = absoluteListPath(listPath);
    const QString name = copyFileName(list, owner);
    const std::optional<PrivateFolder> folder = openFolder(true);
    const QByteArray baseDigest = keepBase(*folder, name, base);
    folder->replaceFile(name, [&](QFile& file) {
        writeAll(file, headerOf(list, baseDigest));
        document.writeUnchecked(file);
    });
}

void RecoveryStore::prepareFolder() const {
    openFolder(true);
}

void RecoveryStore::removeUnfinishedWriteOf(qint64 pid) const {
    const std::optional<PrivateFolder> folder = openFolder(false);
    if (!folder) {
        return;
    }
    for (const QString& name : folder->fileNames()) {
        if (name.startsWith(PrivateFolder::temporaryPrefixOf(pid))) {
            folder->removeFile(name);
        }
    }
}

void RecoveryStore::remove(const QString& listPath, const QString& owner) const {
    std::optional<PrivateFolder> folder = openFolder(false);
    // Without a copy left, the program leaves nothing behind in the state folder.
    if (folder) {
        removeCopyFiles(*folder, copyFileName(absoluteListPath(listPath), owner));
        folder->removeIfEmpty();
    }
}

std::optional<RecoveryCopy> RecoveryStore::pendingCopyFor(const QString& listPath) const {
    const QString list = absoluteListPath(listPath);
    for (RecoveryCopy& copy : pendingCopiesOf(list)) {
        if (copy.listPath == list) {
            return std::move(copy);
        }
    }
    return std::nullopt;
}

std::vector<RecoveryCopy> RecoveryStore::pendingCopies() const {
    return pendingCopiesOf(std::nullopt);
}

std::vector<RecoveryCopy> RecoveryStore::pendingCopiesOf(const std::optional<QString>& absoluteList) const {
    std::vector<RecoveryCopy> copies;
    const std::optional<PrivateFolder> folder = openFolder(false);
    if (!folder) {
        return copies;
    }
    const QStringList names = folder->fileNames();
    for (const QString& name : names) {
        // Only the copies offered are claimed, so that a list opened here hides no other's copy.
        const bool offered = !absoluteList || copyFileName(*absoluteList, ownerOfName(name)) == name;
        if (name.endsWith(baseSuffix)) {
            removeOrphanBase(*folder, name, names);
        } else if (std::optional<RecoveryCopy> copy = offered ? pendingCopyAt(*folder, name) : std::nullopt) {
            copies.push_back(std::move(*copy));
        }
    }
    std::sort(copies.begin(), copies.end(),
              [](const RecoveryCopy& a, const RecoveryCopy& b) { return a.written > b.written; });
    return copies;
}

std::optional<RecoveryCopy> RecoveryStore::pendingCopyAt(const PrivateFolder& folder,
                                                         const QString& name) const {
    if (!name.endsWith(copySuffix)) {
        return std::nullopt;
    }
    // A window that is still open keeps its copies to itself, and so does one that offers them.
    const QString owner = ownerOfName(name);
    std::shared_ptr<const CopyClaim> claimed = owner.isEmpty() ? nullptr : claim(owner);
    if (!owner.isEmpty() && !claimed) {
        return std::nullopt;
    }
    // Looked at once claimed: the window that had it may have removed or restored it meanwhile.
    const std::optional<PrivateFolder::FileStatus> status = folder.status(name);
    if (!status) {
        return std::nullopt;
    }
    CopyHeader header;
    std::unique_ptr<QFile> copy;
    try {
        copy = folder.openForReading(name);
        header = readHeader(*copy);
    } catch (const FileError&) {
        // Read again, and reported, when it is offered.
    }
    QString listPath = header.listPath;
    // A copy damaged at its start still belongs to the list its name spells.
    if (listPath.isEmpty()) {
        listPath = listPathOfName(name);
    }
    const QFileInfo list(listPath);
    const bool listWrittenSince =
        !listPath.isEmpty() && list.exists() && list.lastModified() >= status->modified;
    // Written later by anyone (another window, a sync tool, a backup, touch), the list may or may
    // not hold the changes: only a copy that holds exactly the list's bytes has nothing to offer.
    // A copy names its base; only a base of that version counts.
    if (!header.baseDigest.isEmpty() && baseDigestIn(folder, baseNameOf(name)) != header.baseDigest) {
        header.baseDigest.clear();
    }
    if (listWrittenSince && copy && holdsTheSameBytes(*copy, listPath)) {
        removeCopyFiles(folder, name);
        return std::nullopt;
    }
    return RecoveryCopy{folder.filePath(name), listPath,          status->modified,
                        listWrittenSince,      header.baseDigest, std::move(claimed)};
}

xml::Document RecoveryStore::read(const RecoveryCopy& copy) const {
    const std::optional<PrivateFolder> folder = openFolder(false);
    const QString name = QFileInfo(copy.path).fileName();
    xml::Document document;
    QString problem;
    try {
        if (!folder) {
            throw FileError(QStringLiteral("The folder %1 is gone.").arg(folder_));
        }
        const std::unique_ptr<QFile> file = folder->openForReading(name);
        if (readHeader(*file).listPath != copy.listPath || copy.listPath.isEmpty()) {
            throw FileError(QStringLiteral("it does not begin with the path of its list."));
        }
        document.loadFrom(*file);
        return document;
    } catch (const Error& error) {
        problem = error.description();
    }
    throw UnreadableCopy(copy, problem, folder ? setAside(*folder, name) : copy.path);
}

std::optional<xml::Document> RecoveryStore::readBase(const RecoveryCopy& copy) const {
    if (copy.baseDigest.isEmpty()) {
        return std::nullopt;
    }
    try {
        const std::optional<PrivateFolder> folder = openFolder(false);
        if (!folder) {
            return std::nullopt;
        }
        const std::unique_ptr<QFile> file =
            folder->openForReading(baseNameOf(QFileInfo(copy.path).fileName()));
        if (readBaseHeader(*file) != copy.baseDigest) {
            return std::nullopt;
        }
        const qint64 start = file->pos();
        xml::Document base;
        base.loadFrom(*file);
        // Read whole, and once more for its digest: a base that is not that very version would
        // make the merge take the copy's changes for the other side's.
        QCryptographicHash digest(versionDigestAlgorithm);
        if (!file->seek(start) || !digest.addData(file.get()) || digest.result() != copy.baseDigest) {
            return std::nullopt;
        }
        return base;
    } catch (const Error&) {
        return std::nullopt;
    }
}

namespace {

QString unreadableText(const RecoveryCopy& copy, const QString& reason, const QString& keptAt) {
    const QString which = copy.listPath.isEmpty()
                              ? QStringLiteral("The recovery copy %1").arg(copy.path)
                              : QStringLiteral("The recovery copy of %1").arg(copy.listPath);
    return QStringLiteral("%1 cannot be read: %2\nIt is kept as %3.").arg(which, reason, keptAt);
}

// Restored whole, the copy is the list as it was then: what the file got since goes on saving.
// With its base, what the file got since is merged into it.
QString writtenSinceNote(const RecoveryCopy& copy) {
    if (!copy.listWrittenSince) {
        return QString();
    }
    return copy.baseDigest.isEmpty()
               ? QStringLiteral(" The list file was written after them: restored, they replace its later "
                                "changes once you save.")
               : QStringLiteral(" The list file was written after them: restored, they are merged with its "
                                "later changes.");
}

} // namespace

UnreadableCopy::UnreadableCopy(const RecoveryCopy& copy, const QString& reason, const QString& keptAt)
    : xml::XmlError(unreadableText(copy, reason, keptAt)),
      whose_(copy.listPath.isEmpty() ? copy.path : copy.listPath), reason_(reason) {}

QString restoreQuestion(const RecoveryCopy& copy, const Clock& clock) {
    return QStringLiteral("Unsaved changes of ") + copy.listPath + QStringLiteral(" from ") +
           clock.shortDateTime(copy.written.toLocalTime()) + QStringLiteral(" were found.") +
           writtenSinceNote(copy) + QStringLiteral(" Restore them?");
}

ChoiceRequest restoreChoice(const std::vector<RecoveryCopy>& copies, const Clock& clock) {
    ChoiceRequest choice{QStringLiteral("Unsaved changes of %1 lists were found. Pick the list whose changes "
                                        "to restore: Yes restores them, No deletes them. The others stay and "
                                        "are offered again at the next start.")
                             .arg(copies.size()),
                         {},
                         QStringLiteral("Restore")};
    for (const RecoveryCopy& copy : copies) {
        choice.items << copy.listPath + QStringLiteral(" from ") +
                            clock.shortDateTime(copy.written.toLocalTime()) + QStringLiteral(".") +
                            writtenSinceNote(copy);
    }
    return choice;
}

} // namespace vexo
