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
// files is what it is for. One job at a time per object; `finished` tells how it ended.
class SnapshotJob : public QObject {
    Q_OBJECT
public:
    explicit SnapshotJob(QObject* parent = nullptr);
    ~SnapshotJob() override;
    Q_DISABLE_COPY_MOVE(SnapshotJob)

    // Starts the work in a child; what it throws is its failure. A failure to start at all is
    // returned (then the work has not run).
    std::optional<QString> start(const std::function<void()>& work);
    bool isRunning() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Waits for the running work and reports its end through `finished` before returning.
    void waitForFinished();
    // Ends the running work where it stands (what it left half done is the caller's to clear);
    // `finished` is not emitted.
    void kill();

    // Moves malloc's heap (where a long list's document is) into huge pages, so that starting a
    // job copies one page table entry per 2 MB instead of 512: at a million tasks that is what
    // the window would wait for at each start (50 against 2 ms). It copies the memory and so
    // takes a while (2 s at a million tasks): run it on a thread of its own, after a load.
    static void gatherIntoHugePages();

Q_SIGNALS:
    // The work ended: nothing when it succeeded, else the description of its failure.
    void finished(const std::optional<QString>& failure);

private:
    void collect();
    void forget();

    pid_t pid_ = -1;
    int resultFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace vexo
