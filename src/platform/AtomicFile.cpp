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

[[noreturn]] void fail(const QString& path, const QString& reason) {
    throw FileError(QStringLiteral("The file %1 cannot be written: %2").arg(path, reason));
}

#ifdef Q_OS_UNIX
// A replaced file keeps its owner and group where the process may set them.
void keepOwnership(int fd, const QString& path) {
    struct stat existing {};
    if (::stat(QFile::encodeName(path).constData(), &existing) == 0) {
        [[maybe_unused]] int ignored = ::fchown(fd, existing.st_uid, existing.st_gid);
    }
}

void syncFolder(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
#endif

} // namespace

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
    if (::fdatasync(file.handle()) != 0) {
        file.cancelWriting();
        fail(path, QString::fromLocal8Bit(strerror(errno)));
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
