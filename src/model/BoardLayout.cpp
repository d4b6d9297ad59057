/*
 * Computes the board's geometry from plain numbers and keeps no state between calls. Rows are
 * stacked first, because the last row's top and height give the panel height and the scroll range.
 * A scroll value then becomes a zero or negative panel top, and the search for a visible row
 * relies on that same conversion. Pop-up placement takes the panel top as an offset, and the
 * window rules supply the area height.
 */
#include "model/BoardLayout.h"

#include <cmath>

namespace vexo::BoardLayout {

int rowHeightForLines(int lines) {
    return 300 * lines + 150;
}

// Heights 450 and 750 give the tops 100 and 650; a third row would start at 1500.
std::vector<int> stackRows(const std::vector<int>& heights) {
    std::vector<int> tops;
    tops.reserve(heights.size());
    int y = firstRowTop;
    for (const int height : heights) {
        tops.push_back(y);
        y = height + y + rowGap;
    }
    return tops;
}

int scrollMaximum(int entryCount) {
    // In the default rounding mode 3 entries give 2.5 and so 2, while 5 entries give 3.5 and so 4.
    return static_cast<int>(std::nearbyint(entryCount / 2.0 + 1.0));
}

ScrollState updateScrollRange(int entryCount, int lastRowTop, int lastRowHeight, int areaHeight,
                              const ScrollState& current) {
    // Starting from a copy keeps the old maximum when the board is empty or fits, and the old
    // panelTop when it overflows.
    ScrollState next = current;
    if (entryCount < 1) {
        next.panelTop = 0;
        next.value = 0;
        next.enabled = false;
        next.panelHeight = 0;
        return next;
    }
    next.panelHeight = lastRowHeight + lastRowTop + boardBottomMargin;
    if (next.panelHeight < areaHeight) {
        next.panelTop = 0;
        next.enabled = false;
        next.value = 0;
        return next;
    }
    next.maximum = scrollMaximum(entryCount);
    next.enabled = true;
    if (next.value > next.maximum) {
        next.value = next.maximum;
    }
    return next;
}

int panelTopForValue(int panelHeight, int areaHeight, int value, int maximum) {
    if (maximum == 0) {
        return 0;
    }
    // A panel of 3000 in an area of 2000 at value 2 of 4 gives -1000 * 2 / 4 = -500.
    const float top = -static_cast<float>(panelHeight - areaHeight) * static_cast<float>(value) /
                      static_cast<float>(maximum);
    return static_cast<int>(std::lround(top));
}

int valueShowingRow(int rowTop, int rowHeight, int panelHeight, int areaHeight, int value, int maximum) {
    const auto topHidden = [&](int v) {
        return rowTop + panelTopForValue(panelHeight, areaHeight, v, maximum) < 0;
    };
    const auto bottomHidden = [&](int v) {
        return rowTop + rowHeight + panelTopForValue(panelHeight, areaHeight, v, maximum) > areaHeight;
    };
    while (value > 0 && topHidden(value)) {
        --value;
    }
    // Looking one step ahead stops a row taller than the area from losing its top just to show its
    // bottom.
    while (value < maximum && bottomHidden(value) && !topHidden(value + 1)) {
        ++value;
    }
    return value;
}

int popupTop(int rowTop, int panelTop, int rowHeight, int popupHeight, int areaHeight) {
    // Centres the pop-up on the row: top 100, height 450 and panel top 0 give the anchor 325, so a
    // pop-up of 400 starts at 125. One of 800 would start at -75 and is moved to 0.
    const int anchor = static_cast<int>(std::nearbyint(rowTop + panelTop + rowHeight / 2.0));
    int top = static_cast<int>(std::nearbyint(anchor - popupHeight / 2.0));
    if (top < 0) {
        top = 0;
    }
    if (top + popupHeight > areaHeight) {
        top = areaHeight - popupHeight;
    }
    return top;
}

WindowRules windowRules(int height, bool maximized, bool minimized, int screenHeight, int areaTop) {
    WindowRules rules;
    // A height of 4499 jumps to 5500, while 4500 stays.
    rules.height = height < minWindowHeight ? raisedWindowHeight : height;
    if (maximized) {
        rules.leaveMaximized = true;
        rules.height = screenHeight - 400;
    }
    if (maximized || !minimized) {
        rules.layoutArea = true;
        // Uses the corrected height, so this has to follow the adjustments above.
        rules.areaHeight = rules.height - areaTop - areaBottomMargin;
    }
    return rules;
}

} // namespace vexo::BoardLayout
