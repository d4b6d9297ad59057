#include "model/TaskList.h"

#include "document/TaskListDocument.h"
#include "platform/Error.h"

namespace vexo {

FileResult TaskList::load(const QString& path) {
    ListFile file(path);
    xml::Document document;
    try {
        document = file.read();
    } catch (const Error& error) {
        file_.reset();
        replace(xml::Document(), QString(), false);
        return {false, loadFailureReason(path, error.description()), std::nullopt, false};
    }
    file_ = std::move(file);
    replace(document, path, false);
    return {};
}

void TaskList::restore(const QString& path, const xml::Document& document) {
    // The copy knows no version of the file: its first save writes it as it is.
    file_.emplace(path);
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
    if (file_ && file_->path() == path) {
        file_ = file;
    }
    if (!outcome.saved) {
        return result;
    }
    file_ = std::move(file);
    const QString previousPath = path_;
    path_ = path;
    changed_ = false;
    Q_EMIT saved(previousPath);
    return result;
}

void TaskList::close() {
    file_.reset();
    replace(std::nullopt, QString(), false);
}

void TaskList::detachFromFile() {
    file_.reset();
    path_.clear();
    changed_ = false;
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

void TaskList::replace(std::optional<xml::Document> document, const QString& path, bool changed) {
    document_ = std::move(document);
    path_ = path;
    changed_ = changed;
    // A document without the list's root has no categories; the board build reports what it lacks.
    const bool isList = document_ && document_->selectSingleNode(tags::root);
    categories_.setCategoriesDOMElement(isList ? document_ : std::nullopt);
    Q_EMIT replaced();
}

} // namespace vexo
