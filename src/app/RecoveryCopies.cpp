#include "app/RecoveryCopies.h"

#include "model/TaskList.h"
#include "platform/Error.h"
#include "platform/MessageBoxService.h"
#include "platform/PrivateFolder.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace vexo {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds recoveryDelay{2000};
// A box names this many unreadable copies and counts the rest.
constexpr std::size_t unreadableNamed = 10;

} // namespace

RecoveryCopies::RecoveryCopies(TaskList& list, const RecoveryStore& store, MessageBoxService& messages,
                               const Clock& clock, QObject* timerParent)
    : list_(list), store_(store), messages_(messages), clock_(clock), timer_(timerParent) {
    timer_.setObjectName(QStringLiteral("recoveryTimer"));
    timer_.setInterval(recoveryDelay);
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { write(); });
    QObject::connect(&list_, &TaskList::changed, &timer_, [this] { listChanged(); });
    // A new list's memory is gathered before its first copy, so that the copy starts quickly.
    QObject::connect(&list_, &TaskList::replaced, &timer_, [this] { job_.gather(); });
    QObject::connect(&job_, &SnapshotJob::finished, &timer_,
                     [this](const std::optional<QString>& failure) { copyWritten(failure); });
    QObject::connect(&job_, &SnapshotJob::ready, &timer_, [this] { writeDeferredCopy(); });
    // Saved changes need no copy, also not under the name the list had before.
    QObject::connect(&list_, &TaskList::saved, &timer_,
                     [this](const QString& previousPath) { remove(previousPath); });
}

void RecoveryCopies::listChanged() {
    if (!timer_.isActive()) {
        timer_.start();
    }
}

void RecoveryCopies::write() {
    if (list_.isHeld()) {
        timer_.start();
        return;
    }
    if (job_.isRunning()) {
        writeAgain_ = true;
        return;
    }
    const std::optional<xml::Document>& listDOM = list_.document();
    const QString listPath = list_.path();
    if (!list_.isChanged() || !listDOM || listPath.isEmpty()) {
        return;
    }
    // The folders are checked here, so that a refused one is told apart from a failed write. Only
    // the copy's own end says whether writing works again.
    bool shown = writeFailureShown_;
    const bool started = runOnFolder(QStringLiteral("XML-Write-Error: "), shown, [&] {
        store_.prepareFolder();
        if (!ownerLock_) {
            ownerLock_ = store_.claimOwner(owner_);
        }
        if (const std::optional<QString> failure =
                job_.start([&] { store_.write(listPath, *listDOM, owner_); })) {
            throw FileError(
                QStringLiteral("The recovery copy of %1 cannot be written: %2").arg(listPath, *failure));
        }
    });
    if (!started) {
        writeFailureShown_ = shown;
    }
}

void RecoveryCopies::copyWritten(const std::optional<QString>& failure) {
    if (failure && !writeFailureShown_) {
        messages_.showError(QStringLiteral("XML-Write-Error: ") + *failure);
    }
    writeFailureShown_ = failure.has_value();
}

void RecoveryCopies::writeDeferredCopy() {
    if (writeAgain_) {
        writeAgain_ = false;
        write();
    }
}

void RecoveryCopies::finishWriting() {
    while (job_.isRunning()) {
        job_.waitForFinished();
    }
}

bool RecoveryCopies::offerAny() {
    std::vector<RecoveryCopy> copies;
    if (list_.document() || !runOnFolder(QStringLiteral("XML-Read-Error: "), readFailureShown_,
                                         [&] { copies = store_.pendingCopies(); })) {
        return false;
    }
    // One question, about the newest copy that can be read, naming the lists of the others,
    // which stay for the next start; the copies that cannot be read on the way are reported
    // together.
    std::vector<UnreadableCopy> unreadable;
    for (auto copy = copies.begin(); copy != copies.end(); ++copy) {
        if (const std::optional<xml::Document> recovered = readCopy(*copy, unreadable)) {
            reportUnreadable(unreadable);
            std::vector<RecoveryCopy> others;
            std::copy_if(std::next(copy), copies.end(), std::back_inserter(others),
                         [](const RecoveryCopy& other) { return !other.listPath.isEmpty(); });
            return offer(*copy, *recovered, others);
        }
    }
    reportUnreadable(unreadable);
    return false;
}

bool RecoveryCopies::offerFor(const QString& listPath) {
    std::optional<RecoveryCopy> copy;
    if (!runOnFolder(QStringLiteral("XML-Read-Error: "), readFailureShown_,
                     [&] { copy = store_.pendingCopyFor(listPath); }) ||
        !copy) {
        return false;
    }
    std::vector<UnreadableCopy> unreadable;
    const std::optional<xml::Document> recovered = readCopy(*copy, unreadable);
    reportUnreadable(unreadable);
    return recovered && offer(*copy, *recovered);
}

bool RecoveryCopies::runOnFolder(const QString& prefix, bool& shown, const std::function<void()>& step) {
    bool refused = false;
    const std::optional<QString> failure = failureOf([&] {
        try {
            step();
        } catch (const FolderRefused&) {
            refused = true;
            throw;
        }
    });
    bool& alreadyShown = refused ? refusalShown_ : shown;
    if (failure && !alreadyShown) {
        messages_.showError(prefix + *failure);
    }
    alreadyShown = failure.has_value() || refused;
    return !failure;
}

std::optional<xml::Document> RecoveryCopies::readCopy(const RecoveryCopy& copy,
                                                      std::vector<UnreadableCopy>& unreadable) {
    std::optional<xml::Document> recovered;
    runOnFolder(QStringLiteral("XML-Read-Error: "), readFailureShown_, [&] {
        try {
            recovered = store_.read(copy);
        } catch (const UnreadableCopy& failure) {
            unreadable.push_back(failure);
        }
    });
    return recovered;
}

void RecoveryCopies::reportUnreadable(const std::vector<UnreadableCopy>& unreadable) {
    if (unreadable.size() == 1) {
        messages_.showError(QStringLiteral("XML-Read-Error: ") + unreadable.front().description());
    }
    if (unreadable.size() <= 1) {
        return;
    }
    QString text = QStringLiteral("XML-Read-Error: %1 recovery copies cannot be read. Each is kept with the "
                                  "ending \".unreadable\" in %2:")
                       .arg(unreadable.size())
                       .arg(store_.folder());
    const std::size_t named = std::min<std::size_t>(unreadable.size(), unreadableNamed);
    for (std::size_t i = 0; i < named; ++i) {
        text += QStringLiteral("\n%1: %2").arg(unreadable.at(i).whose(), unreadable.at(i).reason());
    }
    if (unreadable.size() > named) {
        text += QStringLiteral("\nand %1 more.").arg(unreadable.size() - named);
    }
    messages_.showError(text);
}

bool RecoveryCopies::offer(const RecoveryCopy& copy, const xml::Document& recovered,
                           const std::vector<RecoveryCopy>& others) {
    bool shownEachTime = false;
    if (!messages_.askYesNo(restoreQuestion(copy, clock_, others), QStringLiteral("Restore"))) {
        runOnFolder(QStringLiteral("XML-Write-Error: "), shownEachTime, [&] { store_.removeCopy(copy); });
        return false;
    }
    list_.restore(copy.listPath, recovered);
    // The copy is this window's now: its save removes it, its next copy replaces it.
    runOnFolder(QStringLiteral("XML-Write-Error: "), shownEachTime, [&] {
        if (!ownerLock_) {
            ownerLock_ = store_.claimOwner(owner_);
        }
        store_.adopt(copy, owner_);
    });
    return true;
}

void RecoveryCopies::discard(bool keepChanges) {
    timer_.stop();
    // After a failed save the copy is the only record of the changes: it stays, brought up to date.
    if (keepChanges) {
        finishWriting();
        write();
        finishWriting();
    } else {
        remove(list_.path());
    }
}

void RecoveryCopies::remove(const QString& listPath) {
    if (listPath.isEmpty()) {
        return;
    }
    // A copy still being written is of changes that are gone now: it must not reappear.
    writeAgain_ = false;
    const pid_t writer = job_.pid();
    job_.kill();
    // A copy that stays is said each time: it would be offered again after a crash.
    bool shownEachTime = false;
    runOnFolder(QStringLiteral("XML-Write-Error: "), shownEachTime, [&] {
        if (writer > 0) {
            store_.removeUnfinishedWriteOf(writer);
        }
        store_.remove(listPath, owner_);
        // One list at a time: without its copy, the window has none.
        if (ownerLock_) {
            store_.releaseOwner(owner_);
            ownerLock_.reset();
        }
    });
}

} // namespace vexo
