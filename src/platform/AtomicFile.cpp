#include "platform/AtomicFile.h"

#include "platform/XmlDocument.h"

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
    throw xml::XmlError(QStringLiteral("The file %1 cannot be written: %2").arg(path, reason));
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
    if (result != 0) {
        fail(path, systemReason(error));
    }
}
#endif

} // namespace

DiskFlushOverride::DiskFlushOverride(DiskFlush flush) : previous_(overriddenFlush) {
    overriddenFlush = flush;
}

DiskFlushOverride::~DiskFlushOverride() {
    overriddenFlush = previous_;
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    if (QFileInfo(path).isDir()) {
        fail(path, QStringLiteral("it is a folder."));
    }
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        fail(path, file.errorString());
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(path, reason);
    }
#ifdef Q_OS_UNIX
    keepOwnership(file.handle(), path);
    // Qt ignores sync errors; a file that did not reach the disk is no saved file.
    if (flushFile(file.handle()) != 0) {
        const int error = errno;
        file.cancelWriting();
        fail(path, systemReason(error));
    }
#endif
    if (!file.commit()) {
        fail(path, file.errorString());
    }
#ifdef Q_OS_UNIX
    syncFolder(path);
#endif
}

} // namespace vexo
