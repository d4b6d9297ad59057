#pragma once

#include "model/Housekeeping.h"

#include <cstdint>

namespace vexo {

class ToolbarButton;

// How the Filter button tells that the board hides tasks: its caption is bold while it does,
// and each build that meets a hidden task makes the button yellow for ten ticks of the main
// timer.
class FilterHighlight {
public:
    explicit FilterHighlight(ToolbarButton& button);

    // After each task of a build: whether a hidden task was met so far.
    void setHiddenTasksMet(bool hidden);
    // The list has no tasks at all.
    void showNoTasks();
    // One tick of the main timer.
    void tick();
    // A highlight is asked for and has not run to its end.
    bool isPending() const { return pending_; }

private:
    ToolbarButton& button_;
    bool pending_ = false;
    Housekeeping::FilterSignal signal_;
    std::int32_t backColor_;
};

} // namespace vexo
