#include "document/BoardBuildWalk.h"

#include "document/TaskIdentity.h"
#include "document/TaskListDocument.h"
#include "document/mdStringMask.h"
#include "platform/Clock.h"

namespace vexo {

namespace {

void stampIfMissing(const xml::Document& listDOM, const xml::Node& task, const Clock& clock, int& counter) {
    if (task.selectSingleNode(tags::creationDate)) {
        return;
    }
    ++counter;
    const QDate date = clock.currentDate();
    const QTime time = clock.currentTime();
    xml::Node stamp = task.appendChild(listDOM.createElement(tags::creationDate));
    stamp.setText(buildStamp(date, time, counter));
}

} // namespace

void fillBoardEntry(const xml::Node& task, BoardBuildTarget& target) {
    target.setTaskDOMElement(task);
    target.setClass(task.requireChild(tags::taskClass).text());
    target.setCategory(task.requireChild(tags::categoryId).text());
    target.setDescription(mdStringMask::unmaskLineBreaks(task.requireChild(tags::description).text()));
    target.setAsNotChanged();
}

void walkBoardBuild(const xml::Document& listDOM, const Clock& clock, BoardBuildTarget& target) {
    const xml::Node root = listDOM.requireChild(tags::root);
    const std::vector<xml::Node> tasksElements = root.selectNodes(tags::tasks);
    target.bindDocument(listDOM);
    target.clearBoard();
    target.showTitle(root.requireChild(tags::title));

    int stampCounter = 0;
    if (tasksElements.empty()) {
        throw xml::XmlError(QStringLiteral("The element TASKS is missing."));
    }
    const xml::Node tasks = tasksElements.front();
    bool hiddenMet = false;
    bool boardFull = false;
    TaskIdentity::Assigner identities;
    int number = 0;
    for (xml::Node task = tasks.firstChild(); task; task = task.nextSibling()) {
        if (!task.isElement()) {
            throw xml::XmlError(QStringLiteral("TASKS holds a node that is not a task element."));
        }
        // Before the stamp, so that a derived identifier depends on the file alone.
        identities.assign(task, ++number);
        stampIfMissing(listDOM, task, clock, stampCounter);
        if (task.requireChild(tags::isVisible).text() != QStringLiteral("1")) {
            hiddenMet = true;
        } else if (!boardFull) {
            boardFull = !target.addEntry();
            if (!boardFull) {
                fillBoardEntry(task, target);
            }
        }
        target.setHiddenTasksMet(hiddenMet);
    }
    if (!tasks.hasChildNodes()) {
        target.showNoTasks();
    }
}

} // namespace vexo
