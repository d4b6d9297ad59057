/*
 * Decides the Filter button's colour tick by tick and takes class F tasks out of the list's
 * document; the caller keeps the signal between ticks and applies the returned colour.
 */
#include "board/Housekeeping.h"

#include "document/TaskListDocument.h"

namespace vexo::Housekeeping {

std::optional<std::int32_t> tickFilterHighlight(bool& filterSignalPending, FilterSignal& signal,
                                                std::int32_t currentColor) {
    if (!filterSignalPending && signal.ticksLeft == 0) {
        return std::nullopt;
    }
    if (signal.ticksLeft != 0) {
        --signal.ticksLeft;
        if (signal.ticksLeft == 0) {
            filterSignalPending = false;
            return signal.savedColor;
        }
        return std::nullopt;
    }
    // This tick turns the button yellow and sets 10 ticks; the next nine return nothing and the
    // tenth returns the saved colour.
    signal.savedColor = currentColor;
    signal.ticksLeft = highlightTicks;
    return highlightColor;
}

bool removeFirstDeletedTask(const xml::Document& listDOM) {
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
        if (taskClass && taskClass.text() == QStringLiteral("F")) {
            // One task goes per call, so the loop never has to step on from a removed node.
            tasks.removeChild(task);
            return true;
        }
    }
    return false;
}

} // namespace vexo::Housekeeping
