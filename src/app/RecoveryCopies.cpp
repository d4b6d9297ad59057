#include "app/RecoveryCopies.h"

#include "platform/Error.h"
#include "platform/MessageBoxService.h"

#include <QElapsedTimer>
#include <algorithm>

namespace vexo {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds recoveryDelay{2000};
constexpr int writeTimeFactor = 10;

} // namespace

milliseconds recoveryDelayAfter(milliseconds lastWrite) {
    return std::max(recoveryDelay, lastWrite * writeTimeFactor);
}

RecoveryCopies::RecoveryCopies(RecoveryHost& window, const RecoveryStore& store, MessageBoxService& messages,
                               const Clock& clock, QObject* timerParent)
    : window_(window), store_(store), messages_(messages), clock_(clock), timer_(timerParent) {
    timer_.setObjectName(QStringLiteral("recoveryTimer"));
    timer_.setInterval(recoveryDelay);
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { write(); });
}

void RecoveryCopies::listChanged() {
    if (!timer_.isActive()) {
        timer_.start();
    }
}

void RecoveryCopies::write() {
    if (window_.isLoadingList()) {
        timer_.start();
        return;
    }
    const std::optional<xml::Document>& listDOM = window_.listDOM();
    const QString listPath = window_.currentFilePath();
    if (!window_.listIsChanged() || !listDOM || listPath.isEmpty()) {
        return;
    }
    QElapsedTimer writing;
    writing.start();
    const std::optional<QString> failure = failureOf([&] { store_.write(listPath, *listDOM); });
    timer_.setInterval(recoveryDelayAfter(milliseconds(writing.elapsed())));
    if (failure && !failureShown_) {
        messages_.showError(QStringLiteral("XML-Write-Error: ") + *failure);
    }
    failureShown_ = failure.has_value();
}

void RecoveryCopies::offerAny() {
    if (window_.listDOM()) {
        return;
    }
    // One question at most; copies that cannot be read are reported on the way.
    for (const RecoveryCopy& copy : store_.pendingCopies()) {
        if (offer(copy) != CopyOffer::Unreadable) {
            return;
        }
    }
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
    window_.showRecoveredList(copy.listPath, recovered);
    return CopyOffer::Restored;
}

void RecoveryCopies::discard(bool keepChanges) {
    timer_.stop();
    // After a failed save the copy is the only record of the changes: it stays, brought up to date.
    if (keepChanges) {
        write();
    } else {
        remove(window_.currentFilePath());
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
