/*
 * Drives the filter highlight tick by tick and removes tasks of class "F" from the list document.
 * The highlight keeps its whole state in the caller's flag and FilterSignal. Removal comes in two
 * forms: a single step that takes out one task, and a walk that works out what repeated steps
 * would remove, then removes it together.
 */
#include "model/Housekeeping.h"

#include "document/BoardBuildWalk.h"
#include "document/TaskListDocument.h"

#include <vector>

namespace vexo::Housekeeping {

std::optional<std::int32_t> tickFilterHighlight(bool& filterSignalPending, FilterSignal& signal,
                                                std::int32_t currentColor) {
    if (!filterSignalPending && signal.ticksLeft == 0) {
        return std::nullopt;
    }
    if (signal.ticksLeft != 0) {
        --signal.ticksLeft;
        if (signal.ticksLeft == 0) {
            // Cleared with the last tick, or the next call would start a new highlight. Started
            // with 10 ticks, the highlight ends on the tenth call after the starting one.
            filterSignalPending = false;
            return signal.savedColor;
        }
        return std::nullopt;
    }
    signal.savedColor = currentColor;
    signal.ticksLeft = highlightTicks;
    return highlightColor;
}

bool removeFirstDeletedTask(const xml::Document& listDOM, bool* removedHidden) {
    const xml::Node root = listDOM.selectSingleNode(tags::root);
    if (!root) {
        return false;
    }
    const xml::Node tasks = root.selectSingleNode(tags::tasks);
    if (!tasks) {
        return false;
    }
    for (xml::Node task = tasks.firstChild(); task; task = task.nextSibling()) {
        if (!task.isElement()) {
            continue;
        }
        const xml::Node taskClass = task.selectSingleNode(tags::taskClass);
        if (taskClass && taskClass.text() == classLetters::deleted) {
            if (removedHidden != nullptr) {
                // Read before the removal; a task without the visibility child counts as hidden.
                const xml::Node visible = task.selectSingleNode(tags::isVisible);
                *removedHidden = !visible || visible.text() != QStringLiteral("1");
            }
            tasks.removeChild(task);
            return true;
        }
    }
    return false;
}

void removeDeletedTasksInOnePass(const xml::Document& listDOM, int shownLimit, BoardBuildTarget& target) {
    const xml::Node tasks = tasksElement(listDOM);
    // A pass removes the first "F" left, so the passes remove the tasks of class "F" in
    // document order. A shown one starts a further pass while fewer than shownLimit shown
    // tasks of other classes stand before it: the removed ones no longer take an entry.
    std::vector<xml::Node> deleted;
    std::size_t removedByPasses = 0;
    int shown = 0;
    int shownOthers = 0;
    for (xml::Node task = tasks.firstChild(); task && shownOthers < shownLimit; task = task.nextSibling()) {
        const xml::Node taskClass = task.selectSingleNode(tags::taskClass);
        const bool isDeleted = taskClass && taskClass.text() == classLetters::deleted;
        if (isDeleted) {
            deleted.push_back(task);
        }
        if (task.requireChild(tags::isVisible).text() != QStringLiteral("1")) {
            continue;
        }
        // The preceding board build already filled the first shownLimit shown tasks, so only those
        // beyond them are new. With limit 2 and shown classes A, F, B, C, B is filled as the
        // third, then the walk stops at two others.
        if (++shown > shownLimit) {
            fillBoardEntry(task, target);
        }
        if (isDeleted) {
            // Takes in hidden "F" tasks met earlier, since passes remove in document order; hidden
            // ones after the last shown "F" stay.
            removedByPasses = deleted.size();
        } else {
            ++shownOthers;
        }
    }
    // Removal waits for the end of the walk, which still needs each task's next sibling.
    for (std::size_t i = 0; i < removedByPasses; ++i) {
        tasks.removeChild(deleted[i]);
    }
}

} // namespace vexo::Housekeeping
