#include "filter_sort/VisibilityFilter.h"

#include "document/TaskListDocument.h"

namespace vexo::VisibilityFilter {

namespace {

int classIndex(const xml::Node& task) {
    const QString letter = task.requireChild(tags::taskClass).text();
    if (letter.isEmpty()) {
        throw xml::XmlError(QStringLiteral("A task has an empty class."));
    }
    const int index = letter.at(0).unicode() - u'A';
    if (index < 0 || index >= classCount) {
        throw xml::XmlError(QStringLiteral("The class %1 has no check box.").arg(letter.at(0)));
    }
    return index;
}

bool isShown(const xml::Node& task, const std::array<bool, classCount>& classChecked,
             const QHash<QString, bool>& categorySelected) {
    // An unchecked class hides the task without its category being read.
    if (!classChecked[classIndex(task)]) {
        return false;
    }
    const auto category = categorySelected.constFind(task.requireChild(tags::categoryId).text());
    return category == categorySelected.constEnd() || *category;
}

} // namespace

bool apply(const xml::Document& document, const std::array<bool, classCount>& classChecked,
           const QHash<QString, bool>& categorySelected) {
    bool changed = false;
    for (const xml::Node& task : tasksElement(document).childElements()) {
        const QString visible =
            isShown(task, classChecked, categorySelected) ? QStringLiteral("1") : QStringLiteral("0");
        const xml::Node flag = task.requireChild(tags::isVisible);
        if (flag.text() != visible) {
            flag.setText(visible);
            changed = true;
        }
    }
    return changed;
}

} // namespace vexo::VisibilityFilter
