#include "platform/KnockSocket.h"

#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vexo {

namespace {

// The address of a socket file; false when the path is too long for one.
bool addressOf(const QByteArray& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}

bool isOwnSocket(const QByteArray& path) {
    struct stat file {};
    return ::lstat(path.constData(), &file) == 0 && S_ISSOCK(file.st_mode) && file.st_uid == ::getuid();
}

bool knocks(const QByteArray& path, int timeoutMilliseconds) {
    sockaddr_un address;
    if (!isOwnSocket(path) || !addressOf(path, address)) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // A server whose queue of connections is full is waited for, as long as the time allows.
    const timeval timeout{timeoutMilliseconds / 1000, (timeoutMilliseconds % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    int connected = -1;
    do {
        connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (connected != 0 && errno == EINTR);
    ::close(fd);
    return connected == 0;
}

} // namespace

KnockServer::~KnockServer() {
    close();
}

bool KnockServer::listen(const QString& path) {
    close();
    const QByteArray file = QFile::encodeName(path);
    if (bindAt(file)) {
        return true;
    }
    if (errno != EEXIST || !isOwnSocket(file) || knocks(file, 1000)) {
        return false;
    }
    ::unlink(file.constData());
    return bindAt(file);
}

bool KnockServer::bindAt(const QByteArray& path) {
    sockaddr_un address;
    if (!addressOf(path, address)) {
        errno = ENAMETOOLONG;
        return false;
    }
    // Bound in a folder of its own and made its user's alone before it is linked into place: the
    // path never leads to a socket that others may reach, and the link refuses a path taken.
    QByteArray folder = path + "-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
        return false;
    }
    const QByteArray inside = folder + "/s";
    sockaddr_un insideAddress;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    bool linked = false;
    int failure = 0;
    if (fd >= 0 && addressOf(inside, insideAddress) &&
        ::bind(fd, reinterpret_cast<const sockaddr*>(&insideAddress), sizeof insideAddress) == 0 &&
        ::chmod(inside.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(fd, SOMAXCONN) == 0) {
        linked = ::link(inside.constData(), path.constData()) == 0;
    }
    failure = errno;
    struct stat bound {};
    const bool known = linked && ::lstat(path.constData(), &bound) == 0;
    ::unlink(inside.constData());
    ::rmdir(folder.constData());
    if (!known) {
        if (linked) {
            ::unlink(path.constData());
        }
        if (fd >= 0) {
            ::close(fd);
        }
        errno = failure;
        return false;
    }
    fd_ = fd;
    path_ = path;
    device_ = bound.st_dev;
    inode_ = bound.st_ino;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &KnockServer::acceptKnocks);
    return true;
}

void KnockServer::acceptKnocks() {
    int knock = -1;
    while ((knock = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0) {
        ::close(knock);
        Q_EMIT knocked();
    }
}

void KnockServer::close() {
    if (fd_ < 0) {
        return;
    }
    notifier_.reset();
    struct stat file {};
    // A process that found the socket dead (this one stalled) may have put its own there since.
    if (::lstat(path_.constData(), &file) == 0 && file.st_dev == device_ && file.st_ino == inode_) {
        ::unlink(path_.constData());
    }
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

bool knockAt(const QString& path, int timeoutMilliseconds) {
    return knocks(QFile::encodeName(path), timeoutMilliseconds);
}

} // namespace vexo
