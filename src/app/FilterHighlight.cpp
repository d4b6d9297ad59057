/*
 * Turns reports of hidden tasks into a bold caption and a timed highlight on a toolbar button. The
 * reports set a pending flag; each tick passes it on with the signal state and last colour, and
 * recolours the button only when a colour comes back.
 */
#include "app/FilterHighlight.h"

#include "app/ToolbarButton.h"
#include "widgets/Colors.h"
#include "widgets/WidgetLook.h"

namespace vexo {

FilterHighlight::FilterHighlight(ToolbarButton& button)
    : button_(button), backColor_(fromQColor(button.palette().color(QPalette::Button))) {}

void FilterHighlight::setHiddenTasksMet(bool hidden) {
    setBold(button_, hidden);
    pending_ = hidden;
}

void FilterHighlight::showNoTasks() {
    // Only the bold goes; pending_ is left as it is, so this call does not cut a highlight short.
    setBold(button_, false);
}

void FilterHighlight::tick() {
    if (const std::optional<std::int32_t> color =
            Housekeeping::tickFilterHighlight(pending_, signal_, backColor_)) {
        backColor_ = *color;
        // The highlight's yellow is fixed, so is its caption's colour.
        button_.setBackColor(*color, *color == Housekeeping::highlightColor);
    }
}

} // namespace vexo
