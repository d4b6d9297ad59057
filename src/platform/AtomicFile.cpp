#include "platform/AtomicFile.h"

#include "platform/Error.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vexo {

namespace {

DiskFlush overriddenFlush = nullptr;

[[noreturn]] void fail(const QString& path, const QString& reason) {
    throw FileError(QStringLiteral("The file %1 cannot be written: %2").arg(path, reason));
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(strerror(error));
}

#ifdef Q_OS_UNIX
int flushFile(int fd) {
    return overriddenFlush != nullptr ? overriddenFlush(fd) : ::fdatasync(fd);
}

int flushFolder(int fd) {
    return overriddenFlush != nullptr ? overriddenFlush(fd) : ::fsync(fd);
}

// A replaced file keeps its owner and group where the process may set them.
void keepOwnership(int fd, const QString& path) {
    struct stat existing {};
    if (::stat(QFile::encodeName(path).constData(), &existing) == 0) {
        [[maybe_unused]] int ignored = ::fchown(fd, existing.st_uid, existing.st_gid);
    }
}

// The rename lives in the folder of the file that was replaced, which for a symbolic link is
// the folder of its target. A folder that cannot be opened for reading is left to the system.
void syncFolder(const QString& path) {
    const QString target = QFileInfo(path).canonicalFilePath();
    const QByteArray folder = QFile::encodeName(QFileInfo(target.isEmpty() ? path : target).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const int result = flushFolder(fd);
    const int error = errno;
    ::close(fd);
    // The new file is in place by now: only the record of the rename may not survive a crash.
    if (result != 0) {
        throw FileError(QStringLiteral("The file %1 was saved but could not be flushed to disk: %2")
                            .arg(path, systemReason(error)));
    }
}
#endif

// A short write (a disk that fills up on the way) tells its reason only at the next write, so
// files are opened unbuffered: a buffer would meet the short write in flush(), without a reason.
bool writeAll(QFileDevice& file, QByteArrayView bytes) {
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 count = file.write(bytes.data() + written, bytes.size() - written);
        if (count <= 0) {
            return false;
        }
        written += count;
    }
    return true;
}

// A device or a pipe holds no old contents to keep, and a rename would put a plain file in its
// place (/dev/null for one, when the process may write there).
bool isSpecialFile(const QFileInfo& info) {
    return info.exists() && !info.isFile() && !info.isDir();
}

std::unique_ptr<QFileDevice> openTarget(const QString& path) {
    const QFileInfo target(path);
    if (target.isDir()) {
        fail(path, QStringLiteral("it is a folder."));
    }
    std::unique_ptr<QFileDevice> file;
    if (isSpecialFile(target)) {
        file = std::make_unique<QFile>(path);
    } else {
        auto saveFile = std::make_unique<QSaveFile>(path);
        saveFile->setDirectWriteFallback(false);
        file = std::move(saveFile);
    }
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        fail(path, file->errorString());
    }
    return file;
}

} // namespace

DiskFlushOverride::DiskFlushOverride(DiskFlush flush) : previous_(overriddenFlush) {
    overriddenFlush = flush;
}

DiskFlushOverride::~DiskFlushOverride() {
    overriddenFlush = previous_;
}

AtomicFileWriter::AtomicFileWriter(const QString& path) : path_(path), file_(openTarget(path)) {}

// A QSaveFile gone without a commit removes its temporary file.
AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::write(QByteArrayView bytes) {
    if (!writeAll(*file_, bytes)) {
        const QString reason = file_->errorString();
        if (auto* saveFile = qobject_cast<QSaveFile*>(file_.get())) {
            saveFile->cancelWriting();
        }
        fail(path_, reason);
    }
}

std::optional<FileIdentity> AtomicFileWriter::commit(const std::function<void()>& beforeRename) {
    auto* saveFile = qobject_cast<QSaveFile*>(file_.get());
    if (saveFile == nullptr) {
        if (beforeRename) {
            beforeRename();
        }
        file_->close();
        return std::nullopt;
    }
#ifdef Q_OS_UNIX
    keepOwnership(saveFile->handle(), path_);
    // Qt ignores sync errors; a file that did not reach the disk is no saved file.
    if (flushFile(saveFile->handle()) != 0) {
        const int error = errno;
        saveFile->cancelWriting();
        fail(path_, systemReason(error));
    }
#endif
    // A rename keeps the inode, the size and the modification time of the file it moves.
    const std::optional<FileIdentity> written = fileIdentityOf(saveFile->handle());
    if (beforeRename) {
        try {
            beforeRename();
        } catch (...) {
            saveFile->cancelWriting();
            throw;
        }
    }
    if (!saveFile->commit()) {
        fail(path_, saveFile->errorString());
    }
#ifdef Q_OS_UNIX
    syncFolder(path_);
#endif
    return written;
}

void writeFileAtomically(const QString& path, QByteArrayView bytes) {
    AtomicFileWriter file(path);
    file.write(bytes);
    file.commit();
}

} // namespace vexo
