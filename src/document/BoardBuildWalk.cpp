#include "document/BoardBuildWalk.h"

#include "document/TaskIdentity.h"
#include "document/TaskListDocument.h"
#include "document/mdStringMask.h"
#include "platform/Clock.h"

namespace vexo {

namespace {

// The children each task is read for, in one walk over its children.
enum Field { CreationDate, Visible, Class, Category, Description };

xml::ChildTextReader taskFields() {
    return xml::ChildTextReader{tagNames::creationDate, tagNames::isVisible, tagNames::taskClass,
                                tagNames::categoryId, tagNames::description};
}

QString textOf(xml::ChildTextReader& fields, Field field) {
    const QByteArrayView text = fields.requireText(field);
    return QString::fromUtf8(text.data(), text.size());
}

// The text of a child, or an empty one when the task has no such child.
QByteArrayView storedText(xml::ChildTextReader& fields, Field field) {
    return fields.has(field) ? fields.requireText(field) : QByteArrayView();
}

void stamp(const xml::Node& task, const xml::Document& listDOM, const Clock& clock, int counter) {
    const QDate date = clock.currentDate();
    const QTime time = clock.currentTime();
    xml::Node stamp = task.appendChild(listDOM.createElement(tags::creationDate));
    stamp.setText(buildStamp(date, time, counter));
}

// The texts are read in this order, so that the first missing child is the one reported.
void fillEntry(const xml::Node& task, xml::ChildTextReader& fields, BoardBuildTarget& target) {
    target.setTaskDOMElement(task);
    target.setClass(textOf(fields, Class));
    target.setCategory(textOf(fields, Category));
    target.setDescription(mdStringMask::unmaskLineBreaks(textOf(fields, Description)));
    target.setAsNotChanged();
}

} // namespace

void fillBoardEntry(const xml::Node& task, BoardBuildTarget& target) {
    xml::ChildTextReader fields = taskFields();
    fields.read(task.view());
    fillEntry(task, fields, target);
}

namespace {

// The steps before the walk over the tasks; the TASKS element walked.
xml::Node startBuild(const xml::Document& listDOM, BoardBuildTarget& target) {
    const xml::Node root = listDOM.requireChild(tags::root);
    const std::vector<xml::Node> tasksElements = root.selectNodes(tags::tasks);
    target.bindDocument(listDOM);
    target.clearBoard();
    target.showTitle(root.requireChild(tags::title));
    if (tasksElements.empty()) {
        throw xml::XmlError(QStringLiteral("The element TASKS is missing."));
    }
    return tasksElements.front();
}

} // namespace

std::size_t walkBoardBuild(const xml::Document& listDOM, const Clock& clock, BoardBuildTarget& target) {
    const xml::Node tasks = startBuild(listDOM, target);
    int stampCounter = 0;
    xml::ChildTextReader fields = taskFields();
    std::size_t hiddenTasks = 0;
    bool hiddenMet = false;
    bool boardFull = false;
    const TaskIdentity::Handling handling = target.identities();
    TaskIdentity::Assigner identities(handling);
    int number = 0;
    // The children of each task are read in one walk, through views.
    for (xml::NodeView task = tasks.view().firstChild(); task; task = task.nextSibling()) {
        if (!task.isElement()) {
            throw xml::XmlError(QStringLiteral("TASKS holds a node that is not a task element."));
        }
        const xml::Node element = listDOM.handle(task);
        fields.read(task);
        // Before the stamp, so that a derived identifier depends on the file alone.
        ++number;
        if (handling != TaskIdentity::Handling::Skip) {
            identities.assign(element, number, storedText(fields, CreationDate),
                              storedText(fields, Description));
        }
        if (!fields.has(CreationDate)) {
            stamp(element, listDOM, clock, ++stampCounter);
        }
        if (fields.requireText(Visible) != "1") {
            hiddenMet = true;
            ++hiddenTasks;
        } else if (!boardFull) {
            boardFull = !target.addEntry();
            if (!boardFull) {
                fillEntry(element, fields, target);
            }
        }
        target.setHiddenTasksMet(hiddenMet);
    }
    if (!tasks.hasChildNodes()) {
        target.showNoTasks();
    }
    if (handling == TaskIdentity::Handling::SetAside) {
        target.keepSetAside(identities.takeSetAside());
    }
    return hiddenTasks;
}

void walkShownTasks(const xml::Document& listDOM, std::size_t hiddenTasks, BoardBuildTarget& target) {
    const xml::Node tasks = startBuild(listDOM, target);
    xml::ChildTextReader fields = taskFields();
    bool hiddenMet = false;
    for (xml::NodeView task = tasks.view().firstChild(); task; task = task.nextSibling()) {
        if (!task.isElement()) {
            throw xml::XmlError(QStringLiteral("TASKS holds a node that is not a task element."));
        }
        fields.read(task);
        if (fields.requireText(Visible) != "1") {
            hiddenMet = true;
        } else if (!target.addEntry()) {
            // The full walk would show nothing more, only meet the hidden tasks beyond.
            target.setHiddenTasksMet(hiddenTasks > 0);
            return;
        } else {
            fillEntry(listDOM.handle(task), fields, target);
        }
        target.setHiddenTasksMet(hiddenMet);
    }
    if (!tasks.hasChildNodes()) {
        target.showNoTasks();
    }
}

} // namespace vexo
