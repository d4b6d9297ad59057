#pragma once

#include <vector>

// The board's arithmetic in twips, free of widgets: row heights, stacking, scroll range,
// scrolling, pop-up placement and the window's size rules.
namespace vexo::BoardLayout {

inline constexpr int rowGap = 100;
inline constexpr int firstRowTop = 100;
inline constexpr int rowLeft = 100;
inline constexpr int boardBottomMargin = 200;
// The board holds at most this many entries; the scripted exporter counts them as well.
inline constexpr int maxEntries = 200;

// A row grows by 300 twips per display line: 450, 750, 1050, ...
int rowHeightForLines(int lines);

// The tops of rows of the given heights stacked 100 twips apart from 100 down.
std::vector<int> stackRows(const std::vector<int>& heights);

// The scroll maximum for a board that overflows: entryCount / 2 + 1, halves to even.
int scrollMaximum(int entryCount);

struct ScrollState {
    int panelTop = 0;
    int panelHeight = 0;
    bool enabled = false;
    int value = 0;
    int maximum = 200;
};

// The board panel's height and the scroll range after a layout. lastRowTop and lastRowHeight
// describe the last entry's row; the panel top is only set when the board fits (otherwise the
// scroll rule places it).
ScrollState updateScrollRange(int entryCount, int lastRowTop, int lastRowHeight, int areaHeight,
                              const ScrollState& current);

// The board panel's top for a scroll value: the maximum aligns the panel's bottom with the area's.
int panelTopForValue(int panelHeight, int areaHeight, int value, int maximum);

// The scroll value nearest to `value` at which the whole row lies in the area; a row taller than
// the area shows its top. The board moves only by the scroll rule above, so the value is searched
// for step by step rather than computed.
int valueShowingRow(int rowTop, int rowHeight, int panelHeight, int areaHeight, int value, int maximum);

// The top of a pop-up opened beside a row, kept inside the area.
int popupTop(int rowTop, int panelTop, int rowHeight, int popupHeight, int areaHeight);

struct WindowRules {
    int height = 0;
    // A maximised window returns to the normal state at the top of the screen.
    bool leaveMaximized = false;
    // False while minimised: the area, the scroll bar and the width stay as they are.
    bool layoutArea = false;
    int areaHeight = 0;
};

inline constexpr int minWindowHeight = 4500;
inline constexpr int raisedWindowHeight = 5500;
inline constexpr int windowWidth = 10100;
inline constexpr int areaBottomMargin = 550;

// What a resize of the window leads to.
WindowRules windowRules(int height, bool maximized, bool minimized, int screenHeight, int areaTop);

} // namespace vexo::BoardLayout
