#include "platform/SnapshotJob.h"

#include "platform/Error.h"

#include <QByteArray>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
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

} // namespace

void SnapshotJob::gatherIntoHugePages() {
    // Plain system calls only: the thread that runs this may still run while the process ends.
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) {
        return;
    }
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = ::read(maps, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(maps);
    // malloc's heap, where a document's many small nodes are.
    const std::size_t heap = text.find("[heap]");
    if (heap == std::string::npos) {
        return;
    }
    const std::size_t line = text.rfind('\n', heap);
    unsigned long first = 0, last = 0;
    if (std::sscanf(text.c_str() + (line == std::string::npos ? 0 : line + 1), "%lx-%lx", &first, &last) !=
        2) {
        return;
    }
    const unsigned long start = (first + hugePage - 1) & ~(hugePage - 1);
    const unsigned long end = last & ~(hugePage - 1);
    if (end > start) {
        // Best effort: a range without a free huge page stays as it is.
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_COLLAPSE);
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
    if (isRunning()) {
        collect();
    }
}

void SnapshotJob::collect() {
    QByteArray failureText;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(resultFd_, buffer, sizeof buffer);
        if (count > 0) {
            failureText.append(buffer, count);
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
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
    Q_EMIT finished(failure);
}

void SnapshotJob::kill() {
    if (!isRunning()) {
        return;
    }
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    forget();
}

void SnapshotJob::forget() {
    delete notifier_;
    notifier_ = nullptr;
    ::close(resultFd_);
    resultFd_ = -1;
    pid_ = -1;
}

} // namespace vexo
