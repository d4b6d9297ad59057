#include "app/OtherWriters.h"

#include "board/TaskBoard.h"
#include "model/TaskList.h"
#include "platform/MessageBoxService.h"

#include <QApplication>
#include <QTimer>

namespace vexo {

namespace {

// A look at the list's file that waited for a load or a dialog comes this much later.
constexpr int diskRetryMilliseconds = 200;

} // namespace

OtherWriters::OtherWriters(TaskList& list, TaskBoard& board, MessageBoxService& messages)
    : list_(list), board_(board), messages_(messages) {
    connect(&list_, &TaskList::fileTouched, this, &OtherWriters::checkListFile);
}

void OtherWriters::showMerged(const MergeReport& report) {
    board_.rebuildKeepingView();
    if (report.broughtChanges()) {
        messages_.showWarning(report.message(list_.path()));
    }
}

void OtherWriters::showSaved(const FileResult& saved, const QString& path) {
    if (saved.merged) {
        showMerged(*saved.merged);
        if (saved.ok) {
            // The board build writes what it shows back into each task: the list is as saved.
            list_.markUnchanged();
        }
    }
    if (saved.redirected) {
        messages_.showWarning(
            QStringLiteral("The list file %1 now leads to another file. The list was read from %2 and is not "
                           "saved; choose where to save it.")
                .arg(path, list_.file() ? list_.file()->target() : path));
    }
}

void OtherWriters::checkListFile() {
    // Not inside a load, a build or a dialog that works on the list: a later look.
    if (list_.isHeld() || board_.isBusy() || QApplication::activeModalWidget() != nullptr) {
        QTimer::singleShot(diskRetryMilliseconds, this, &OtherWriters::checkListFile);
        return;
    }
    const DiskCheck check = list_.checkDisk();
    const QString path = list_.path();
    switch (check.outcome) {
    case DiskCheck::Outcome::Unchanged:
        return;
    case DiskCheck::Outcome::Reloaded:
        if (board_.rebuildKeepingView()) {
            list_.markUnchanged();
        } else {
            // As after a load whose build failed: nothing of it can be saved over a file.
            Q_EMIT reloadFailed(path);
        }
        return;
    case DiskCheck::Outcome::Merged:
        showMerged(*check.report);
        if (!check.report->unsavedChangesKept) {
            list_.markUnchanged();
        }
        return;
    case DiskCheck::Outcome::Gone:
        messages_.showWarning(QStringLiteral("The list file %1 was deleted or moved away by another "
                                             "program. The list stays open, marked as changed; Save List "
                                             "asks where to save it.")
                                  .arg(path));
        return;
    case DiskCheck::Outcome::Redirected:
        messages_.showWarning(
            QStringLiteral(
                "The list file %1 now leads to another file. The list stays as it was read from %2; "
                "Save List asks where to save it.")
                .arg(path, list_.file()->target()));
        return;
    case DiskCheck::Outcome::Unreadable:
        messages_.showWarning(QStringLiteral("The list file %1 was changed by another program and is no "
                                             "readable list now: %2\nThe open list stays as it is; Save "
                                             "List replaces the file with it.")
                                  .arg(path, check.reason));
        return;
    }
}

} // namespace vexo
