#include "platform/SnapshotJob.h"

#include "platform/Error.h"

#include <QByteArray>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace vexo {

namespace {

// The child shares the window's CPUs; typing comes first.
constexpr int childNiceness = 10;

void writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t count =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (count <= 0 && errno != EINTR) {
            return;
        }
        written += count > 0 ? count : 0;
    }
}

// Reads what the other end writes until it closes its end.
QByteArray readUntilEnd(int fd) {
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            bytes.append(buffer, count);
        } else if (count == 0 || errno != EINTR) {
            return bytes;
        }
    }
}

// In the child: runs the work and ends without running this process's exit handlers, which
// belong to the parent (its window system connection, its files).
[[noreturn]] void runChild(int resultFd, const std::function<void()>& work) {
    ::setpriority(PRIO_PROCESS, 0, childNiceness);
    std::optional<QString> failure = failureOf(work);
    if (failure) {
        writeAll(resultFd, failure->toUtf8());
    }
    ::_exit(failure ? 1 : 0);
}

// Where the kernel headers of the build predate it (it is in Linux 6.1, Debian 12's).
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

constexpr unsigned long hugePage = 2 * 1024 * 1024;

// Asks the kernel to move a private anonymous mapping's whole 2 MB stretches into huge pages.
void collapseIntoHugePages(unsigned long first, unsigned long last) {
    const unsigned long start = (first + hugePage - 1) & ~(hugePage - 1);
    const unsigned long end = last & ~(hugePage - 1);
    if (end > start) {
        // Best effort: a stretch without a free huge page stays as it is.
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_COLLAPSE);
    }
}

} // namespace

void SnapshotJob::gatherIntoHugePages() {
    // Plain system calls only: the thread that runs this may still run while the process ends.
    const int maps = ::open("/proc/self/smaps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) {
        return;
    }
    std::string text;
    char buffer[16384];
    for (ssize_t count; (count = ::read(maps, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(maps);
    // Private anonymous mappings that are mostly in use: malloc's heap and its mappings of large
    // blocks (a long list's nodes and the tables over them). Not files, and not sparse ones such
    // as thread stacks, which whole huge pages would fill.
    unsigned long first = 0, last = 0;
    bool candidate = false;
    for (std::size_t line = 0; line < text.size();) {
        const std::size_t lineEnd = std::min(text.find('\n', line), text.size());
        const char* const at = text.c_str() + line;
        unsigned long start = 0, end = 0, inode = 0, anonymousKb = 0;
        char permissions[5] = {};
        if (std::sscanf(at, "%lx-%lx %4s %*x %*x:%*x %lu", &start, &end, permissions, &inode) == 4) {
            first = start;
            last = end;
            candidate = std::string_view(permissions) == "rw-p" && inode == 0 && end - start >= hugePage;
        } else if (candidate && std::sscanf(at, "Anonymous: %lu kB", &anonymousKb) == 1) {
            if (anonymousKb * 1024 >= (last - first) / 4 * 3) {
                collapseIntoHugePages(first, last);
            }
            candidate = false;
        }
        line = lineEnd + 1;
    }
}

SnapshotJob::SnapshotJob(QObject* parent) : QObject(parent) {}

SnapshotJob::~SnapshotJob() {
    kill();
}

std::optional<QString> SnapshotJob::start(const std::function<void()>& work) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return QString::fromLocal8Bit(strerror(errno));
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return QString::fromLocal8Bit(strerror(error));
    }
    if (pid == 0) {
        ::close(fds[0]);
        runChild(fds[1], work);
    }
    ::close(fds[1]);
    pid_ = pid;
    resultFd_ = fds[0];
    // The pipe reads as ended once the child has gone.
    notifier_ = new QSocketNotifier(resultFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { collect(); });
    return std::nullopt;
}

void SnapshotJob::waitForFinished() {
    if (pid_ > 0) {
        collect();
    }
    if (gatherFd_ >= 0) {
        readUntilEnd(gatherFd_);
        gathered();
    }
}

void SnapshotJob::collect() {
    const QByteArray failureText = readUntilEnd(resultFd_);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    forget();
    std::optional<QString> failure;
    if (!failureText.isEmpty()) {
        failure = QString::fromUtf8(failureText);
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failure = QStringLiteral("The process that wrote it ended unexpectedly.");
    }
    // The pages this process wrote while the child shared them were split into small ones,
    // which the next start would copy one by one again.
    gather();
    Q_EMIT finished(failure);
}

void SnapshotJob::gather() {
    if (isRunning()) {
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        Q_EMIT ready();
        return;
    }
    try {
        // The thread's end closes the pipe, which the event loop hears.
        std::thread([done = fds[1]] {
            gatherIntoHugePages();
            ::close(done);
        }).detach();
    } catch (const std::system_error&) {
        ::close(fds[0]);
        ::close(fds[1]);
        Q_EMIT ready();
        return;
    }
    gatherFd_ = fds[0];
    gatherNotifier_ = new QSocketNotifier(gatherFd_, QSocketNotifier::Read, this);
    connect(gatherNotifier_, &QSocketNotifier::activated, this, [this] { gathered(); });
}

void SnapshotJob::gathered() {
    forgetGathering();
    Q_EMIT ready();
}

void SnapshotJob::kill() {
    forgetGathering();
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    forget();
}

void SnapshotJob::forgetGathering() {
    delete gatherNotifier_;
    gatherNotifier_ = nullptr;
    if (gatherFd_ >= 0) {
        ::close(gatherFd_);
    }
    gatherFd_ = -1;
}

void SnapshotJob::forget() {
    delete notifier_;
    notifier_ = nullptr;
    ::close(resultFd_);
    resultFd_ = -1;
    pid_ = -1;
}

} // namespace vexo
