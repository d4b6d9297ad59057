#include "app/RecoveryCopies.h"

#include "model/TaskList.h"
#include "platform/Error.h"
#include "platform/MessageBoxService.h"

#include <QFileInfo>

namespace vexo {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds recoveryDelay{2000};
// Writing 10 MB of copy holds the window about a tenth of a second here.
constexpr qint64 bytesPerExtraSecond = 10 * 1000 * 1000;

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
    const std::optional<QString> failure = failureOf([&] { store_.write(listPath, *listDOM); });
    timer_.setInterval(recoveryDelayAfter(QFileInfo(store_.copyPathFor(listPath)).size()));
    if (failure && !failureShown_) {
        messages_.showError(QStringLiteral("XML-Write-Error: ") + *failure);
    }
    failureShown_ = failure.has_value();
}

bool RecoveryCopies::offerAny() {
    if (list_.document()) {
        return false;
    }
    // One question at most; copies that cannot be read are reported on the way.
    for (const RecoveryCopy& copy : store_.pendingCopies()) {
        const CopyOffer offered = offer(copy);
        if (offered != CopyOffer::Unreadable) {
            return offered == CopyOffer::Restored;
        }
    }
    return false;
}

bool RecoveryCopies::offerFor(const QString& listPath) {
    const std::optional<RecoveryCopy> copy = store_.pendingCopyFor(listPath);
    return copy && offer(*copy) == CopyOffer::Restored;
}

RecoveryCopies::CopyOffer RecoveryCopies::offer(const RecoveryCopy& copy) {
    xml::Document recovered;
    if (!runReported(QStringLiteral("XML-Read-Error: "), messages_, [&] { recovered = store_.read(copy); })) {
        return CopyOffer::Unreadable;
    }
    if (!messages_.askYesNo(restoreQuestion(copy, clock_), QStringLiteral("Restore"))) {
        remove(copy.listPath);
        return CopyOffer::Declined;
    }
    list_.restore(copy.listPath, recovered);
    return CopyOffer::Restored;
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
    runReported(QStringLiteral("XML-Write-Error: "), messages_, [&] { store_.remove(listPath); });
}

} // namespace vexo
