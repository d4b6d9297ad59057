#pragma once

#include "platform/XmlDocument.h"

#include <cstdint>
#include <optional>

namespace vexo {
class BoardBuildTarget;
}

// The window-free parts of the main window's 100 ms housekeeping tick.
namespace vexo::Housekeeping {

inline constexpr std::int32_t highlightColor = 0x0000FFFF; // yellow
inline constexpr std::int32_t highlightTicks = 10;

// The Filter button's highlight: the colour before it and the ticks it still has to run.
struct FilterSignal {
    std::int32_t savedColor = 0;
    std::int32_t ticksLeft = 0;
};

// One tick of the highlight. Returns the colour the button is to take, if it changes.
// A highlight once started runs to its end and restores the colour, even when a rebuild has
// cleared the request meanwhile.
std::optional<std::int32_t> tickFilterHighlight(bool& filterSignalPending, FilterSignal& signal,
                                                std::int32_t currentColor);

// Removes the first task (in document order) whose Class reads exactly "F". Children that are
// not elements and tasks without Class are passed over; a document without root or TASKS
// removes nothing. True when a task was removed; removedHidden (when given) tells whether that
// task was hidden.
bool removeFirstDeletedTask(const xml::Document& listDOM, bool* removedHidden = nullptr);

// In one walk, what the removal passes leave when each is followed by a rebuild, tick after
// tick, until no entry of the board shows a task of class "F". Each pass removes the first task
// of class "F", hidden or not, and the next pass follows while one of the first shownLimit
// shown tasks left has class "F". The shown tasks that move up onto the board as earlier
// passes free entries are filled through target, so one that the board cannot show fails
// here as it fails that rebuild. Run after a board build of listDOM that succeeded.
void removeDeletedTasksInOnePass(const xml::Document& listDOM, int shownLimit, BoardBuildTarget& target);

} // namespace vexo::Housekeeping
