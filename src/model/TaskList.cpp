/*
 * Keeps the open document in step with its file in both directions. Loading, restoring, closing
 * and reloading go through replace(), which rebinds the categories, renews the watch and announces
 * the new document. Watch events start a short timer whose end emits fileTouched(), and
 * checkDisk() then compares the file with what was last read or written. Depending on whether
 * there are unsaved changes, it reloads or merges.
 */
#include "model/TaskList.h"

#include "document/TaskListDocument.h"
#include "platform/Error.h"
#include "platform/mdFiles.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

namespace vexo {

namespace {

constexpr int settleMilliseconds = 50;

} // namespace

TaskList::TaskList() {
    settle_.setSingleShot(true);
    settle_.setInterval(settleMilliseconds);
    const auto touched = [this] {
        watchFile();
        // Starting a running timer restarts it, so the signal comes 50 ms after the last event of
        // a burst.
        settle_.start();
    };
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, touched);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, touched);
    connect(&settle_, &QTimer::timeout, this, &TaskList::fileTouched);
}

FileResult TaskList::load(const QString& path) {
    ListFile file(path);
    xml::Document document;
    try {
        document = file.read();
    } catch (const Error& error) {
        file_.reset();
        // The document is empty but present, so save() still accepts it; after close() there is
        // none and save() refuses.
        replace(xml::Document(), QString(), false);
        return {false, loadFailureReason(path, error.description()), std::nullopt, false};
    }
    file_ = std::move(file);
    replace(document, path, false);
    return {};
}

void TaskList::restore(const QString& path, const xml::Document& document, std::optional<ListFile> file) {
    file_ = file ? std::move(file) : std::optional(ListFile(path));
    replace(document, path, true);
}

FileResult TaskList::save(const QString& path) {
    if (!document_) {
        return {false, QStringLiteral("No task list is open."), std::nullopt, false};
    }
    // Another file starts without a version of its own: nothing there to merge with.
    ListFile file = file_ && file_->path() == path ? *file_ : ListFile(path);
    const SaveOutcome outcome = file.save(*document_);
    FileResult result{outcome.saved, outcome.failure, outcome.merged, outcome.redirected};
    // Stored before the outcome is looked at, so what the save recorded in its copy of the file is
    // kept even when writing failed.
    if (file_ && file_->path() == path) {
        file_ = file;
    }
    if (!outcome.saved) {
        return result;
    }
    file_ = std::move(file);
    // Copied before path_ is overwritten, because saved() has to report it. The signal goes out
    // last, when slots already see the new path and the cleared change flag.
    const QString previousPath = path_;
    path_ = path;
    changed_ = false;
    goneTold_ = false;
    watchFile();
    Q_EMIT saved(previousPath);
    return result;
}

bool TaskList::writesItsOwnFile() const {
    if (mdFiles::fileExists(path_)) {
        return true;
    }
    return file_ && file_->version() && QFileInfo(file_->target()).absoluteDir().exists();
}

void TaskList::close() {
    file_.reset();
    replace(std::nullopt, QString(), false);
}

void TaskList::closeLeavingMemoryToProcessExit() {
    // The vector is allocated once and never deleted, so no destructor runs for its documents at
    // exit. The copy has to be stored before close() drops the list's own.
    static auto* const keptToExit = new std::vector<xml::Document>;
    if (document_) {
        keptToExit->push_back(*document_);
    }
    close();
}

// Bypasses replace(): the document and its categories stay and replaced() is not emitted. With
// file_ empty, watchFile() only removes the old watches.
void TaskList::detachFromFile() {
    file_.reset();
    path_.clear();
    changed_ = false;
    watchFile();
}

void TaskList::markChanged() {
    changed_ = true;
    Q_EMIT changed();
}

void TaskList::markUnchanged() {
    changed_ = false;
    if (file_ && document_) {
        file_->takeBoardStamps(*document_);
    }
}

DiskCheck TaskList::checkDisk() {
    if (!file_ || !document_) {
        return {};
    }
    const DiskState state = file_->diskState();
    if (state != DiskState::Changed) {
        // Picks the flag that belongs to the state. Unchanged gets the redirect flag too, but
        // returns before it could be set.
        bool& told = state == DiskState::Gone ? goneTold_ : redirectTold_;
        if (state == DiskState::Unchanged || told) {
            return {};
        }
        // Set before markChanged() emits, so that a slot which checks the disk again does not get
        // the same news twice.
        told = true;
        if (state == DiskState::Gone) {
            markChanged();
            return {DiskCheck::Outcome::Gone, std::nullopt, {}};
        }
        return {DiskCheck::Outcome::Redirected, std::nullopt, {}};
    }
    goneTold_ = redirectTold_ = false;
    try {
        if (!changed_) {
            // The file is read before replace() starts, so a read error reaches the handler below
            // with the old document still in place.
            replace(file_->read(), path_, false);
            return {DiskCheck::Outcome::Reloaded, std::nullopt, {}};
        }
        std::optional<MergeReport> report = file_->mergeFromDisk(*document_);
        if (!report) {
            return {};
        }
        if (report->unsavedChangesKept) {
            markChanged();
        } else {
            // The list is its file's version now: nothing of it waits for a save.
            changed_ = false;
            // Nothing was written here; the signal tells listeners that list and file agree, with
            // the current path as the previous one.
            Q_EMIT saved(path_);
        }
        return {DiskCheck::Outcome::Merged, std::move(report), {}};
    } catch (const Error& error) {
        file_->takeUnreadableAsMerged();
        markChanged();
        return {DiskCheck::Outcome::Unreadable, std::nullopt, error.description()};
    }
}

void TaskList::watchFile() {
    // Qt prints a warning when removePaths() gets an empty list.
    if (!watcher_.files().isEmpty() || !watcher_.directories().isEmpty()) {
        watcher_.removePaths(watcher_.files() + watcher_.directories());
    }
    if (!file_) {
        return;
    }
    // A missing file cannot be watched, but its folder can, which is how its return is noticed.
    // Without a symbolic link both paths are the same, hence the removal of duplicates.
    QStringList paths;
    for (const QString& file : {file_->target(), file_->path()}) {
        if (QFileInfo::exists(file)) {
            paths << file;
        }
        paths << QFileInfo(file).absolutePath();
    }
    paths.removeDuplicates();
    watcher_.addPaths(paths);
}

// Callers set file_ first, since watchFile() reads it. The signal comes last, so slots find the
// document, path, flags and categories already matching.
void TaskList::replace(std::optional<xml::Document> document, const QString& path, bool changed) {
    document_ = std::move(document);
    path_ = path;
    changed_ = changed;
    // A document without the list's root has no categories; the board build reports what it lacks.
    const bool isList = document_ && document_->selectSingleNode(tags::root);
    categories_.setCategoriesDOMElement(isList ? document_ : std::nullopt);
    goneTold_ = redirectTold_ = false;
    watchFile();
    Q_EMIT replaced();
}

} // namespace vexo
