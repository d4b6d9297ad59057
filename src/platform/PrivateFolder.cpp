/*
 * Opens a base folder and a chain of folders below it, each relative to the descriptor of the one
 * before, and keeps the descriptors until the object is closed or moved from. File operations then
 * work by name relative to a descriptor, while the textual path serves for messages and QFile
 * names. New content goes through a temporary file that is flushed and renamed over the target,
 * and locks are flock locks on files in the same folder. Failures are thrown, but expected
 * outcomes such as a missing folder or a lock already held come back as values.
 */
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexo {

namespace {

constexpr mode_t userOnlyFolder = 0700;
constexpr mode_t userOnlyFile = 0600;

QString systemReason(int error) {
    return QString::fromLocal8Bit(strerror(error));
}

QByteArray encoded(const QString& name) {
    return QFile::encodeName(name);
}

[[noreturn]] void failToWrite(const QString& path, int error) {
    throw FileError(QStringLiteral("The file %1 cannot be written: %2").arg(path, systemReason(error)));
}

// Why a folder of the chain is refused, or nothing when it is the user's own.
std::optional<QString> refusalOf(const struct stat& folder) {
    if (folder.st_uid != ::geteuid()) {
        return QStringLiteral("it belongs to another user");
    }
    // Only write access matters: mode 0755 passes, 0775 is refused.
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return QStringLiteral("others may write to it");
    }
    return std::nullopt;
}

// The base is the user's own choice: followed as given, created for the user only when missing.
int openBase(const QString& base, bool create) {
    int fd = ::open(encoded(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        // The folders above the base get default permissions, the base itself 0700. Neither result
        // is checked, since the open that follows fails if the base is still missing.
        QDir().mkpath(QFileInfo(base).absolutePath());
        ::mkdir(encoded(base).constData(), userOnlyFolder);
        fd = ::open(encoded(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    // A missing base gives -1 only when it was not to be created; other failures throw.
    if (fd < 0 && (errno != ENOENT || create)) {
        throw FileError(QStringLiteral("The folder %1 cannot be opened: %2").arg(base, systemReason(errno)));
    }
    return fd;
}

// One folder of the chain, inside the folder `parent`; -1 when it is missing and not created.
int openChainFolder(int parent, const QString& name, const QString& path, bool create) {
    const QByteArray bytes = encoded(name);
    int fd = ::openat(parent, bytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        // Another process may have created the folder since the open failed. Its folder is then
        // opened and passes through the same checks as one made here.
        if (::mkdirat(parent, bytes.constData(), userOnlyFolder) != 0 && errno != EEXIST) {
            throw FileError(
                QStringLiteral("The folder %1 cannot be created: %2").arg(path, systemReason(errno)));
        }
        fd = ::openat(parent, bytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        // Kept because fstatat() may overwrite errno before the message is built.
        const int error = errno;
        struct stat entry {};
        // The error of an open with O_DIRECTORY need not tell a link from a plain file, so the
        // entry itself is examined.
        if (::fstatat(parent, bytes.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(entry.st_mode)) {
            throw FolderRefused(QStringLiteral("The folder %1 is refused: it is a symbolic link.").arg(path));
        }
        if (error == ENOENT && !create) {
            return -1;
        }
        throw FileError(QStringLiteral("The folder %1 cannot be opened: %2").arg(path, systemReason(error)));
    }
    struct stat folder {};
    // The open descriptor is examined, not the path, so the folder judged is the one used even if
    // the name is changed meanwhile.
    if (::fstat(fd, &folder) != 0) {
        const int error = errno;
        ::close(fd);
        throw FileError(QStringLiteral("The folder %1 cannot be opened: %2").arg(path, systemReason(error)));
    }
    if (const std::optional<QString> refusal = refusalOf(folder)) {
        ::close(fd);
        throw FolderRefused(QStringLiteral("The folder %1 is refused: %2.").arg(path, *refusal));
    }
    return fd;
}

QDateTime modificationTime(const struct stat& file) {
    // Fractions of a millisecond are cut off: 5 s and 1999999 ns give 5001.
    return QDateTime::fromMSecsSinceEpoch(qint64(file.st_mtim.tv_sec) * 1000 +
                                          file.st_mtim.tv_nsec / 1000000);
}

QString temporaryName() {
    // Sixteen hexadecimal digits, padded with zeros, follow the prefix, so that names drawn by one
    // process differ too.
    return PrivateFolder::temporaryPrefixOf(::getpid()) +
           QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

} // namespace

// With an empty chain the base itself is the folder, and refusalOf() is not applied to it.
std::optional<PrivateFolder> PrivateFolder::open(const QString& base, const QStringList& chain, bool create) {
    std::vector<int> fds;
    const int baseFd = openBase(base, create);
    if (baseFd < 0) {
        return std::nullopt;
    }
    fds.push_back(baseFd);
    QString path = QDir::cleanPath(base);
    try {
        for (const QString& name : chain) {
            path += QLatin1Char('/') + name;
            const int fd = openChainFolder(fds.back(), name, path, create);
            if (fd < 0) {
                // A missing folder is no exception, so the handler below does not run and the
                // descriptors are closed here.
                for (const int open : fds) {
                    ::close(open);
                }
                return std::nullopt;
            }
            fds.push_back(fd);
        }
    } catch (...) {
        for (const int open : fds) {
            ::close(open);
        }
        throw;
    }
    return PrivateFolder(path, std::move(fds), chain);
}

PrivateFolder::PrivateFolder(QString path, std::vector<int> chainFds, QStringList chain)
    : path_(std::move(path)), fds_(std::move(chainFds)), chain_(std::move(chain)) {}

// The exchange leaves the source an empty list, so its destructor does not close descriptors that
// now belong here.
PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept
    : path_(std::move(other.path_)), fds_(std::exchange(other.fds_, {})), chain_(std::move(other.chain_)) {}

PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept {
    // Moving an object onto itself would otherwise close the descriptors it is to keep.
    if (this != &other) {
        closeAll();
        path_ = std::move(other.path_);
        fds_ = std::exchange(other.fds_, {});
        chain_ = std::move(other.chain_);
    }
    return *this;
}

PrivateFolder::~PrivateFolder() {
    closeAll();
}

void PrivateFolder::closeAll() {
    for (const int fd : fds_) {
        ::close(fd);
    }
    fds_.clear();
}

QString PrivateFolder::temporaryPrefixOf(qint64 pid) {
    // The final dash keeps the prefix of process 12 from matching the files of process 123.
    return QStringLiteral(".tmp-%1-").arg(pid);
}

QString PrivateFolder::filePath(const QString& name) const {
    return path_ + QLatin1Char('/') + name;
}

QStringList PrivateFolder::fileNames() const {
    QStringList names;
    // closedir() closes the descriptor handed to fdopendir(), so it gets a copy. The copy shares
    // its read position with the original, which an earlier listing may have left at the end;
    // hence the rewind.
    const int listing = ::dup(fd());
    DIR* folder = listing < 0 ? nullptr : ::fdopendir(listing);
    if (folder == nullptr) {
        if (listing >= 0) {
            ::close(listing);
        }
        throw FileError(QStringLiteral("The folder %1 cannot be read: %2").arg(path_, systemReason(errno)));
    }
    ::rewinddir(folder);
    while (const dirent* entry = ::readdir(folder)) {
        struct stat file {};
        // Links, folders and entries that vanished since they were read are left out.
        if (::fstatat(fd(), entry->d_name, &file, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(file.st_mode)) {
            names << QFile::decodeName(entry->d_name);
        }
    }
    ::closedir(folder);
    return names;
}

std::optional<PrivateFolder::FileStatus> PrivateFolder::status(const QString& name) const {
    struct stat file {};
    // A link is examined itself and not followed, so it gives nothing, as a folder or a missing
    // name does.
    if (::fstatat(fd(), encoded(name).constData(), &file, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(file.st_mode)) {
        return std::nullopt;
    }
    return FileStatus{file.st_size, modificationTime(file)};
}

std::unique_ptr<QFile> PrivateFolder::openForReading(const QString& name) const {
    const QString path = filePath(name);
    // Not blocking on a pipe planted under the name: only a regular file is read.
    const int fd = ::openat(this->fd(), encoded(name).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const QString reason = errno == ELOOP ? QStringLiteral("it is a symbolic link") : systemReason(errno);
        throw FileError(QStringLiteral("The file %1 cannot be read: %2").arg(path, reason));
    }
    struct stat file {};
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        ::close(fd);
        throw FileError(QStringLiteral("The file %1 cannot be read: it is not a plain file").arg(path));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto opened = std::make_unique<QFile>(path);
    // On success the QFile owns the descriptor and closes it; until then each failure has to close
    // it by hand.
    if (!opened->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileError(QStringLiteral("The file %1 cannot be read: %2").arg(path, opened->errorString()));
    }
    return opened;
}

// The content is written beside the target and takes its name only when complete, so a failure
// before the rename leaves the old file as it was. The callback must throw when a write fails: the
// QFile's error state is not consulted after it returns.
void PrivateFolder::replaceFile(const QString& name, const std::function<void(QFile&)>& write) const {
    const QString path = filePath(name);
    QByteArray temporary;
    int fd = -1;
    do {
        temporary = encoded(temporaryName());
        // O_EXCL refuses a name already in use, and the loop then draws another.
        fd = ::openat(this->fd(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      userOnlyFile);
    } while (fd < 0 && errno == EEXIST);
    if (fd < 0) {
        failToWrite(path, errno);
    }
    const auto discard = [&] {
        ::close(fd);
        ::unlinkat(this->fd(), temporary.constData(), 0);
    };
    try {
        // The umask may take the owner's bits too; the copy is the user's to read and replace.
        ::fchmod(fd, userOnlyFile);
        QFile file(path);
        // Unbuffered, so that what the callback wrote has reached the descriptor before the flush.
        // The descriptor outlives the QFile, because the flush and discard() still need it.
        if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
            throw FileError(
                QStringLiteral("The file %1 cannot be written: %2").arg(path, file.errorString()));
        }
        write(file);
        // The data must be on disk before the rename; otherwise a crash could leave the name on an
        // incomplete file.
        if (::fdatasync(fd) != 0) {
            failToWrite(path, errno);
        }
    } catch (...) {
        discard();
        throw;
    }
    ::close(fd);
    if (::renameat(this->fd(), temporary.constData(), this->fd(), encoded(name).constData()) != 0) {
        const int error = errno;
        ::unlinkat(this->fd(), temporary.constData(), 0);
        failToWrite(path, error);
    }
    // Flushing the folder makes the rename itself last. A failure here is thrown although the new
    // file already bears the name.
    if (::fsync(this->fd()) != 0) {
        failToWrite(path, errno);
    }
}

std::unique_ptr<QFile> PrivateFolder::lockFile(const QString& name) const {
    const QString path = filePath(name);
    int fd = -1;
    // A lock file removed by its last holder while this one waited for it locks nothing: the
    // lock counts only on the file that still bears the name.
    while (fd < 0) {
        fd = ::openat(this->fd(), encoded(name).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                      userOnlyFile);
        if (fd < 0) {
            failToWrite(path, errno);
        }
        // Does not wait: null tells the caller that the lock was not obtained.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return nullptr;
        }
        struct stat locked {};
        struct stat named {};
        if (::fstat(fd, &locked) != 0 ||
            ::fstatat(this->fd(), encoded(name).constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            locked.st_dev != named.st_dev || locked.st_ino != named.st_ino) {
            ::close(fd);
            // Sends the loop round again to open, or create, the file that the name leads to now.
            fd = -1;
        }
    }
    auto locked = std::make_unique<QFile>(path);
    if (!locked->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileError(QStringLiteral("The file %1 cannot be written: %2").arg(path, locked->errorString()));
    }
    // The lock lasts as long as this QFile keeps its descriptor open, so the caller must hold on
    // to it.
    return locked;
}

bool PrivateFolder::isLocked(const QString& name) const {
    // Without O_CREAT, asking leaves no file behind; one that cannot be opened counts as not
    // locked.
    const int fd = ::openat(this->fd(), encoded(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // A free lock is taken for a moment and given back by the close. Since flock() ties a lock to
    // one opening of the file, a lock this process holds through lockFile() shows as held too.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

void PrivateFolder::rename(const QString& from, const QString& to) const {
    // A file that already bears the new name is replaced.
    if (::renameat(fd(), encoded(from).constData(), fd(), encoded(to).constData()) != 0) {
        throw FileError(
            QStringLiteral("The file %1 cannot be renamed: %2").arg(filePath(from), systemReason(errno)));
    }
}

bool PrivateFolder::renameToFreeName(const QString& from, const QString& to) const {
    // The test for a free name and the rename are one step in the kernel, so no other process can
    // take the name in between.
    if (::renameat2(fd(), encoded(from).constData(), fd(), encoded(to).constData(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    throw FileError(
        QStringLiteral("The file %1 cannot be renamed: %2").arg(filePath(from), systemReason(errno)));
}

bool PrivateFolder::removeFile(const QString& name) const {
    if (::unlinkat(fd(), encoded(name).constData(), 0) == 0) {
        return true;
    }
    // A file already gone is no failure; false only tells that this call did not delete it.
    if (errno == ENOENT) {
        return false;
    }
    throw FileError(
        QStringLiteral("The file %1 cannot be deleted: %2").arg(filePath(name), systemReason(errno)));
}

void PrivateFolder::removeIfEmpty() {
    // Goes from the innermost folder outwards. The list of descriptors starts with the base, so
    // entry i - 1 is the parent of chain folder i - 1: for the chain a, b, first b is removed
    // through a's descriptor, then a through the base's. The base stays, and the first folder that
    // cannot be removed, such as one with files in it, ends the loop.
    for (qsizetype i = chain_.size(); i > 0; --i) {
        if (::unlinkat(fds_.at(i - 1), encoded(chain_.at(i - 1)).constData(), AT_REMOVEDIR) != 0) {
            return;
        }
    }
}

} // namespace vexo
