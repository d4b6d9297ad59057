/*
 * Reads a file's identity from its status, by path or by open descriptor, and compares two paths
 * by the file they lead to. Outside Unix, device and inode stay 0 and a descriptor yields no
 * identity.
 */
#include "platform/FileIdentity.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace vexo {

#ifdef Q_OS_UNIX
namespace {

FileIdentity identityOf(const struct stat& status) {
    // 2 s and 5 ns become 2000000005; the cast comes first so that the product is computed in 64
    // bits.
    return {static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino),
            static_cast<qint64>(status.st_size),
            static_cast<qint64>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

} // namespace

std::optional<FileIdentity> fileIdentityOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return identityOf(status);
}

std::optional<FileIdentity> fileIdentityOf(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return std::nullopt;
    }
    return identityOf(status);
}
#else
std::optional<FileIdentity> fileIdentityOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return std::nullopt;
    }
    return FileIdentity{0, 0, info.size(), info.lastModified().toMSecsSinceEpoch() * 1000000};
}

std::optional<FileIdentity> fileIdentityOf(int) {
    return std::nullopt;
}
#endif

bool isSameFile(const QString& first, const QString& second) {
#ifdef Q_OS_UNIX
    // One device and inode: the only identity that hard links share too.
    const std::optional<FileIdentity> a = fileIdentityOf(first);
    const std::optional<FileIdentity> b = fileIdentityOf(second);
    // Size and time are left out: a write between the two calls would change them for one and the
    // same file.
    return a && b && a->device == b->device && a->inode == b->inode;
#else
    const QString canonical = QFileInfo(first).canonicalFilePath();
    // The canonical path of a missing file is empty, so without the first test two missing files
    // would count as one.
    return !canonical.isEmpty() && canonical == QFileInfo(second).canonicalFilePath();
#endif
}

} // namespace vexo
