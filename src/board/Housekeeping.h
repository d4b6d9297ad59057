#pragma once

#include "platform/XmlDocument.h"

#include <cstdint>
#include <optional>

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
// removes nothing. True when a task was removed.
bool removeFirstDeletedTask(const xml::Document& listDOM);

} // namespace vexo::Housekeeping
