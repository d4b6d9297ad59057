#pragma once

#include "platform/XmlDocument.h"

namespace vexo {

// What the task board asks of the window that holds it: the entries' reports and the steps of
// a board build that reach beyond the board (the title box, the filter button).
class BoardHost {
public:
    virtual ~BoardHost() = default;
    virtual void noteDeletedTaskAvailable() = 0;
    // A key pressed in a subject box; true when the window acted on it (the key is consumed).
    virtual bool Form_KeyDown(int keyCode, int shift) = 0;
    // Escape in a subject box hands the focus back to the window.
    virtual void focusWindow() = 0;
    virtual void showTitle(const xml::Node& titleElement) = 0;
    virtual void setHiddenTasksMet(bool hidden) = 0;
    virtual void showNoTasks() = 0;
};

} // namespace vexo
