#pragma once

#include "document/RecoveryStore.h"
#include "model/ListFile.h"
#include "platform/SnapshotJob.h"

#include <QFile>
#include <QString>
#include <QTimer>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vexo {

class Clock;
class MessageBoxService;
class TaskList;

// The copies of the open list's unsaved changes: written about 2 s after a change, offered back
// after a crash, removed once the changes are saved or dropped. A copy is serialised and
// written by a snapshot of the process (SnapshotJob), so that the window never waits for it,
// whatever the list's length or the disk's pace.
class RecoveryCopies {
public:
    // The timer is a child of timerParent, named "recoveryTimer".
    RecoveryCopies(TaskList& list, const RecoveryStore& store, MessageBoxService& messages,
                   const Clock& clock, QObject* timerParent);
    Q_DISABLE_COPY_MOVE(RecoveryCopies)

    // Starts writing the copy of the list as it stands now; while a copy is being written, the
    // next one follows it.
    void write();
    // Waits until the copy being written, and the one that follows it, are written.
    void finishWriting();
    // At start-up with no list open: offers the copies that crashes left behind, in one question
    // that names each list and lets the user pick the one to restore (the others stay). True
    // when a copy was restored into the list.
    bool offerAny();
    // Offers the list's own copy if it has one; true when the copy was restored into the list.
    bool offerFor(const QString& listPath);
    // The list is being replaced: its changes either stay in the copy (brought up to date) or go.
    void discard(bool keepChanges);
    void remove(const QString& listPath);

private:
    // Runs a step on the recovery folder. A refused folder is said once for the window's life;
    // any other failure once until such a step succeeds again (`shown`).
    bool runOnFolder(const QString& prefix, bool& shown, const std::function<void()>& step);
    // The copy read, or nothing when it cannot be read: then it is noted among the unreadable.
    std::optional<xml::Document> readCopy(const RecoveryCopy& copy, std::vector<UnreadableCopy>& unreadable);
    // One box for all the copies that could not be read.
    void reportUnreadable(const std::vector<UnreadableCopy>& unreadable);
    // Asks whether to restore the copy; true when it was restored.
    bool offer(const RecoveryCopy& copy, const xml::Document& recovered);
    // The copy becomes the list and this window's.
    void restore(const RecoveryCopy& copy, const xml::Document& recovered);
    // The copy's changes were made on its base: what the list file got since is merged into
    // them, and the user told what came from there (or why nothing could be merged).
    void mergeLaterChanges(ListFile& file, const RecoveryCopy& copy, const xml::Document& recovered);
    // The version of the list file that the list's unsaved changes were made on, when the list
    // knows it.
    std::optional<CopyBase> baseOfChanges() const;
    // The copy is written later, never on the keystroke's own path, and at most every 2 s.
    void listChanged();
    void copyWritten(const std::optional<QString>& failure);
    // The copy that waited for the one being written, or for the memory's gathering.
    void writeDeferredCopy();

    TaskList& list_;
    const RecoveryStore& store_;
    MessageBoxService& messages_;
    const Clock& clock_;
    QTimer timer_;
    SnapshotJob job_;
    // This window's copies are its own: named by this id, claimed by its lock while it has any.
    const QString owner_ = RecoveryStore::newOwner();
    std::unique_ptr<QFile> ownerLock_;
    // A change came while a copy was being written or the memory gathered: another copy follows.
    bool writeAgain_ = false;
    // A failed write is reported once, not every 2 s; a failed look into the folder once, not
    // at every list opened.
    bool writeFailureShown_ = false;
    bool readFailureShown_ = false;
    bool refusalShown_ = false;
};

} // namespace vexo
