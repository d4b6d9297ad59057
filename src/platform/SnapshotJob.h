#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <sys/types.h>

class QSocketNotifier;

namespace vexo {

// Runs work on a frozen copy of this process: fork() gives the child every object as it stands
// at the call (copy-on-write, so the start costs the page tables, not the data), the child does
// the work at a lower priority and ends, and this process goes on at once, changing its objects
// as it likes. Only the calling thread exists in the child, so the work must not wait for what
// other threads hold (an event loop, a thread pool); reading objects, serialising and writing
// files is what it is for. One job at a time per object; `finished` tells how it ended, `ready`
// when the next may start.
//
// The start copies the page tables of the whole process: at a million tasks 50 ms in small
// pages, against 3 ms with the memory in huge pages. So the memory is gathered into huge pages
// on a thread of its own (gather()) after a load and again after each job, whose snapshot
// split the huge pages this process wrote meanwhile; no job starts while that runs.
class SnapshotJob : public QObject {
    Q_OBJECT
public:
    explicit SnapshotJob(QObject* parent = nullptr);
    ~SnapshotJob() override;
    Q_DISABLE_COPY_MOVE(SnapshotJob)

    // Starts the work in a child; what it throws is its failure. A failure to start at all is
    // returned (then the work has not run).
    std::optional<QString> start(const std::function<void()>& work);
    // Also while the memory is being gathered: then no job may start.
    bool isRunning() const { return pid_ > 0 || gatherFd_ >= 0; }
    pid_t pid() const { return pid_; }
    // Waits for the running work and the gathering after it, and reports their end through
    // `finished` and `ready` before returning.
    void waitForFinished();
    // Ends the running work where it stands (what it left half done is the caller's to clear);
    // neither `finished` nor `ready` is emitted. A gathering under way goes on unwatched.
    void kill();
    // Starts gathering the memory into huge pages (after a load, whose memory is new); `ready`
    // follows. Nothing happens while a job or gathering runs: its end gathers anyway.
    void gather();

    // Moves malloc's heap and its mappings of large blocks (where a long list's document and
    // tables are) into huge pages. It copies the memory and so takes a while (2 s at a million
    // tasks the first time): gather() runs it on a thread of its own.
    static void gatherIntoHugePages();

Q_SIGNALS:
    // The work ended: nothing when it succeeded, else the description of its failure.
    void finished(const std::optional<QString>& failure);
    // Nothing runs any more: the next job may start.
    void ready();

private:
    void collect();
    void gathered();
    void forget();
    void forgetGathering();

    pid_t pid_ = -1;
    int resultFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    int gatherFd_ = -1;
    QSocketNotifier* gatherNotifier_ = nullptr;
};

} // namespace vexo
