#include "model/TaskList.h"

#include "document/TaskListDocument.h"
#include "platform/Error.h"

namespace vexo {

FileResult TaskList::load(const QString& path) {
    xml::Document document;
    if (!document.load(path)) {
        replace(document, QString(), false);
        return {false, loadFailureReason(path, document)};
    }
    replace(document, path, false);
    return {};
}

void TaskList::restore(const QString& path, const xml::Document& document) {
    replace(document, path, true);
}

FileResult TaskList::save(const QString& path) {
    const std::optional<QString> failure = failureOf([&] {
        if (!document_) {
            throw xml::XmlError(QStringLiteral("No task list is open."));
        }
        document_->save(path);
    });
    if (failure) {
        return {false, *failure};
    }
    const QString previousPath = path_;
    path_ = path;
    changed_ = false;
    Q_EMIT saved(previousPath);
    return {};
}

void TaskList::close() {
    replace(std::nullopt, QString(), false);
}

void TaskList::detachFromFile() {
    path_.clear();
    changed_ = false;
}

void TaskList::markChanged() {
    changed_ = true;
    Q_EMIT changed();
}

void TaskList::markUnchanged() {
    changed_ = false;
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
