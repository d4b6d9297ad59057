#include "filter_sort/VisibilityFilter.h"

#include "document/TaskListDocument.h"

namespace vexo::VisibilityFilter {

namespace {

// The children a task is read for, in one walk over its children.
enum Field { Class, Category, Visible };

int classIndex(QByteArrayView letter) {
    if (letter.isEmpty()) {
        throw xml::XmlError(QStringLiteral("A task has an empty class."));
    }
    // A letter outside ASCII starts with a byte above 0x7F, which is no check box either.
    const int index = letter.front() - 'A';
    if (index < 0 || index >= classCount) {
        throw xml::XmlError(
            QStringLiteral("The class %1 has no check box.").arg(QString::fromUtf8(letter).at(0)));
    }
    return index;
}

bool isShown(xml::ChildTextReader& fields, const std::array<bool, classCount>& classChecked,
             const QHash<QString, bool>& categorySelected) {
    // An unchecked class hides the task without its category being read.
    if (!classChecked[classIndex(fields.requireText(Class))]) {
        return false;
    }
    const auto category = categorySelected.constFind(QString::fromUtf8(fields.requireText(Category)));
    return category == categorySelected.constEnd() || *category;
}

} // namespace

bool apply(const xml::Document& document, const std::array<bool, classCount>& classChecked,
           const QHash<QString, bool>& categorySelected, std::size_t* hiddenTasks) {
    bool changed = false;
    std::size_t hidden = 0;
    xml::ChildTextReader fields{tagNames::taskClass, tagNames::categoryId, tagNames::isVisible};
    // Through views: only a value that changes needs a handle.
    for (xml::NodeView task = tasksElement(document).view().firstChild(); task; task = task.nextSibling()) {
        if (!task.isElement()) {
            continue;
        }
        fields.read(task);
        const bool shown = isShown(fields, classChecked, categorySelected);
        hidden += shown ? 0 : 1;
        const QByteArrayView visible = shown ? "1" : "0";
        if (fields.requireText(Visible) != visible) {
            document.handle(fields.child(Visible)).setText(QString::fromLatin1(visible));
            changed = true;
        }
    }
    if (hiddenTasks != nullptr) {
        *hiddenTasks = hidden;
    }
    return changed;
}

} // namespace vexo::VisibilityFilter
