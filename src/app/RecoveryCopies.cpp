#include "app/RecoveryCopies.h"

#include "model/TaskList.h"
#include "platform/Error.h"
#include "platform/MessageBoxService.h"
#include "platform/PrivateFolder.h"

#include <QFileInfo>
#include <algorithm>
#include <chrono>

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
    const std::optional<CopyBase> base = baseOfChanges();
    // The folders are checked here, so that a refused one is told apart from a failed write. Only
    // the copy's own end says whether writing works again.
    bool shown = writeFailureShown_;
    const bool started = runOnFolder(QStringLiteral("XML-Write-Error: "), shown, [&] {
        store_.prepareFolder();
        if (!ownerLock_) {
            ownerLock_ = store_.claimOwner(owner_);
        }
        if (const std::optional<QString> failure =
                job_.start([&] { store_.write(listPath, *listDOM, owner_, base); })) {
            throw FileError(
                QStringLiteral("The recovery copy of %1 cannot be written: %2").arg(listPath, *failure));
        }
    });
    if (!started) {
        writeFailureShown_ = shown;
    }
}

std::optional<CopyBase> RecoveryCopies::baseOfChanges() const {
    const std::optional<ListFile>& file = list_.file();
    if (!file || !file->version() || file->version()->digest.isEmpty()) {
        return std::nullopt;
    }
    return CopyBase{file->target(), file->version()->identity, file->version()->digest};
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
    // Every copy is read before the question, so that one that cannot be read is reported and
    // not offered; the newest one's document is kept, as the one picked most often.
    std::vector<UnreadableCopy> unreadable;
    std::vector<RecoveryCopy> readable;
    std::optional<xml::Document> newest;
    for (const RecoveryCopy& copy : copies) {
        std::optional<xml::Document> recovered = readCopy(copy, unreadable);
        if (!recovered) {
            continue;
        }
        if (!newest) {
            newest = std::move(recovered);
        }
        readable.push_back(copy);
    }
    reportUnreadable(unreadable);
    if (readable.size() <= 1) {
        return newest && offer(readable.front(), *newest);
    }
    const ChoiceAnswer answer = messages_.askChoice(restoreChoice(readable, clock_));
    const RecoveryCopy& chosen = readable.at(static_cast<std::size_t>(answer.item));
    if (!answer.yes) {
        bool shownEachTime = false;
        runOnFolder(QStringLiteral("XML-Write-Error: "), shownEachTime, [&] { store_.removeCopy(chosen); });
        return false;
    }
    if (answer.item != 0) {
        // Read again, once the newest one's document is gone.
        newest.reset();
        std::vector<UnreadableCopy> unreadableNow;
        newest = readCopy(chosen, unreadableNow);
        reportUnreadable(unreadableNow);
    }
    if (!newest) {
        return false;
    }
    restore(chosen, *newest);
    return true;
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

bool RecoveryCopies::offer(const RecoveryCopy& copy, const xml::Document& recovered) {
    if (!messages_.askYesNo(restoreQuestion(copy, clock_), QStringLiteral("Restore"))) {
        bool shownEachTime = false;
        runOnFolder(QStringLiteral("XML-Write-Error: "), shownEachTime, [&] { store_.removeCopy(copy); });
        return false;
    }
    restore(copy, recovered);
    return true;
}

void RecoveryCopies::restore(const RecoveryCopy& copy, const xml::Document& recovered) {
    ListFile file(copy.listPath);
    // A list file that is gone has nothing to merge: the copy is the list. Without its base the
    // copy replaces the file, as the question said.
    if (QFileInfo::exists(copy.listPath) && copy.baseDigest.isEmpty()) {
        file.takeAsMerged();
    } else if (QFileInfo::exists(copy.listPath)) {
        mergeLaterChanges(file, copy, recovered);
    }
    list_.restore(copy.listPath, recovered, std::move(file));
    // The copy is this window's now: its save removes it, its next copy replaces it.
    bool shownEachTime = false;
    runOnFolder(QStringLiteral("XML-Write-Error: "), shownEachTime, [&] {
        if (!ownerLock_) {
            ownerLock_ = store_.claimOwner(owner_);
        }
        store_.adopt(copy, owner_);
    });
}

void RecoveryCopies::mergeLaterChanges(ListFile& file, const RecoveryCopy& copy,
                                       const xml::Document& recovered) {
    const auto readBase = [&] {
        std::optional<xml::Document> base = store_.readBase(copy);
        if (!base) {
            throw FileError(QStringLiteral("the copy of the list file they were made on cannot be read."));
        }
        return std::move(*base);
    };
    MergeReport report;
    if (const std::optional<QString> failure =
            failureOf([&] { report = file.mergeIntoCopy(recovered, copy.baseDigest, readBase); })) {
        messages_.showWarning(
            QStringLiteral("The unsaved changes of %1 cannot be merged with what its file got "
                           "since: %2\nThey were restored whole; Save List replaces the file "
                           "with them.")
                .arg(copy.listPath, *failure));
    } else if (report.broughtChanges()) {
        messages_.showWarning(report.message(copy.listPath));
    }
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
