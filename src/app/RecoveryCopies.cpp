#include "app/RecoveryCopies.h"

#include "model/TaskList.h"
#include "platform/Error.h"
#include "platform/MessageBoxService.h"
#include "platform/PrivateFolder.h"

#include <QFileInfo>
#include <algorithm>

namespace vexo {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds recoveryDelay{2000};
// Writing 10 MB of copy holds the window about a tenth of a second here.
constexpr qint64 bytesPerExtraSecond = 10 * 1000 * 1000;
// A box names this many unreadable copies and counts the rest.
constexpr std::size_t unreadableNamed = 10;

} // namespace

milliseconds recoveryDelayAfter(qint64 copyBytes) {
    return recoveryDelay + milliseconds(std::max<qint64>(copyBytes, 0) * 1000 / bytesPerExtraSecond);
}

RecoveryCopies::RecoveryCopies(TaskList& list, const RecoveryStore& store, MessageBoxService& messages,
                               const Clock& clock, QObject* timerParent)
    : list_(list), store_(store), messages_(messages), clock_(clock), timer_(timerParent) {
    timer_.setObjectName(QStringLiteral("recoveryTimer"));
    timer_.setInterval(recoveryDelay);
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { write(); });
    QObject::connect(&list_, &TaskList::changed, &timer_, [this] { listChanged(); });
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
    const std::optional<xml::Document>& listDOM = list_.document();
    const QString listPath = list_.path();
    if (!list_.isChanged() || !listDOM || listPath.isEmpty()) {
        return;
    }
    runOnFolder(QStringLiteral("XML-Write-Error: "), writeFailureShown_,
                [&] { store_.write(listPath, *listDOM); });
    timer_.setInterval(recoveryDelayAfter(QFileInfo(store_.copyPathFor(listPath)).size()));
}

bool RecoveryCopies::offerAny() {
    std::vector<RecoveryCopy> copies;
    if (list_.document() || !runOnFolder(QStringLiteral("XML-Read-Error: "), readFailureShown_,
                                         [&] { copies = store_.pendingCopies(); })) {
        return false;
    }
    // One question at most; the copies that cannot be read on the way are reported together.
    std::vector<UnreadableCopy> unreadable;
    for (const RecoveryCopy& copy : copies) {
        if (const std::optional<xml::Document> recovered = readCopy(copy, unreadable)) {
            reportUnreadable(unreadable);
            return offer(copy, *recovered);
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

bool RecoveryCopies::offer(const RecoveryCopy& copy, const xml::Document& recovered) {
    if (!messages_.askYesNo(restoreQuestion(copy, clock_), QStringLiteral("Restore"))) {
        remove(copy.listPath);
        return false;
    }
    list_.restore(copy.listPath, recovered);
    return true;
}

void RecoveryCopies::discard(bool keepChanges) {
    timer_.stop();
    // After a failed save the copy is the only record of the changes: it stays, brought up to date.
    if (keepChanges) {
        write();
    } else {
        remove(list_.path());
    }
    // The next list's copies are timed by their own writes.
    timer_.setInterval(recoveryDelay);
}

void RecoveryCopies::remove(const QString& listPath) {
    if (listPath.isEmpty()) {
        return;
    }
    // A copy that stays is said each time: it would be offered again after a crash.
    bool shownEachTime = false;
    runOnFolder(QStringLiteral("XML-Write-Error: "), shownEachTime, [&] { store_.remove(listPath); });
}

} // namespace vexo
