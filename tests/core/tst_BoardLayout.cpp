#include "model/BoardLayout.h"

#include <gtest/gtest.h>

using namespace vexo::BoardLayout;

namespace {

TEST(BoardLayout, RowsGrowByThreeHundredTwipsPerLine) {
    EXPECT_EQ(rowHeightForLines(1), 450);
    EXPECT_EQ(rowHeightForLines(2), 750);
    EXPECT_EQ(rowHeightForLines(3), 1050);
}

TEST(BoardLayout, RowsStackAHundredTwipsApart) {
    EXPECT_EQ(stackRows({450, 750}), (std::vector<int>{100, 650}));
    const ScrollState board = updateScrollRange(2, 650, 750, 5000, {});
    EXPECT_EQ(board.panelHeight, 1600);
    EXPECT_FALSE(board.enabled);
}

TEST(BoardLayout, OneShortRowFitsWithTheBarDisabled) {
    ScrollState before;
    before.value = 3;
    before.enabled = true;
    before.panelTop = -500;
    const ScrollState board = updateScrollRange(1, 100, 450, 5000, before);
    EXPECT_EQ(board.panelHeight, 750);
    EXPECT_EQ(board.panelTop, 0);
    EXPECT_EQ(board.value, 0);
    EXPECT_FALSE(board.enabled);
}

TEST(BoardLayout, AnEmptyBoardHasNoHeight) {
    ScrollState before;
    before.panelHeight = 4000;
    before.value = 2;
    before.enabled = true;
    const ScrollState board = updateScrollRange(0, 0, 0, 5000, before);
    EXPECT_EQ(board.panelHeight, 0);
    EXPECT_EQ(board.panelTop, 0);
    EXPECT_EQ(board.value, 0);
    EXPECT_FALSE(board.enabled);
}

TEST(BoardLayout, ScrollMaximumRoundsHalvesToEven) {
    const std::vector<std::pair<int, int>> table{{1, 2}, {2, 2}, {3, 2}, {4, 3}, {5, 4},
                                                 {6, 4}, {7, 4}, {8, 5}, {9, 6}, {200, 101}};
    for (const auto& [entries, maximum] : table) {
        EXPECT_EQ(scrollMaximum(entries), maximum) << entries << " entries";
    }
}

TEST(BoardLayout, EightOverflowingEntriesScrollToTheirBottom) {
    const std::vector<int> heights(8, 450);
    const std::vector<int> tops = stackRows(heights);
    const ScrollState board = updateScrollRange(8, tops.back(), 450, 3000, {});
    EXPECT_EQ(board.maximum, 5);
    EXPECT_TRUE(board.enabled);
    EXPECT_EQ(board.panelHeight, 100 + 8 * 550 - 100 + 200);
    const int top = panelTopForValue(board.panelHeight, 3000, 5, board.maximum);
    EXPECT_EQ(top + board.panelHeight, 3000);
    EXPECT_EQ(panelTopForValue(board.panelHeight, 3000, 0, board.maximum), 0);
}

TEST(BoardLayout, AValueAboveANewMaximumBecomesTheMaximum) {
    ScrollState before;
    before.value = 50;
    before.maximum = 101;
    EXPECT_EQ(updateScrollRange(8, 3950, 450, 3000, before).value, 5);
    before.value = 3;
    EXPECT_EQ(updateScrollRange(8, 3950, 450, 3000, before).value, 3);
}

// Forty one-line rows in the smallest area: a panel of 22200 twips, maximum 21, about 873
// twips per step.
TEST(BoardLayout, TheValueShowingARowMovesTheBoardAsLittleAsTheStepsAllow) {
    const int panel = 21550 + 450 + 200, area = 3870, maximum = 21;
    const struct {
        int rowTop, rowHeight, value, expected;
    } cases[] = {
        {100, 450, 0, 0},    // already in view: nothing moves
        {5050, 450, 0, 2},   // below: the first step that shows its bottom
        {5050, 450, 7, 5},   // above: the first step back that shows its top
        {100, 450, 21, 0},   // the first row from the end
        {21550, 450, 0, 21}, // the last row needs the maximum
        {5050, 5000, 0, 5},  // taller than the area: its top, as low as a step allows
        {5050, 5000, 12, 5}, // the same from below
    };
    for (const auto& c : cases) {
        const int value = valueShowingRow(c.rowTop, c.rowHeight, panel, area, c.value, maximum);
        EXPECT_EQ(value, c.expected) << c.rowTop << " from " << c.value;
        const int top = c.rowTop + panelTopForValue(panel, area, value, maximum);
        EXPECT_GE(top, 0) << c.rowTop << " from " << c.value;
        if (c.rowHeight <= area) {
            EXPECT_LE(top + c.rowHeight, area) << c.rowTop << " from " << c.value;
        }
    }
}

TEST(BoardLayout, PopupsStayInsideTheArea) {
    // Centred on the row when there is room.
    EXPECT_EQ(popupTop(2000, 0, 450, 1000, 6000), 2000 + 225 - 500);
    // The top row: clamped to 0.
    EXPECT_EQ(popupTop(100, 0, 450, 2955, 6000), 0);
    // A row near the bottom: the pop-up's bottom meets the area's.
    EXPECT_EQ(popupTop(5400, 0, 450, 2955, 6000), 6000 - 2955);
    // The board's scroll position counts.
    EXPECT_EQ(popupTop(5400, -3000, 450, 1000, 6000), 2400 + 225 - 500);
}

TEST(BoardLayout, WindowSizeRules) {
    const WindowRules small = windowRules(3000, false, false, 12000, 1080);
    EXPECT_EQ(small.height, 5500);
    EXPECT_TRUE(small.layoutArea);
    EXPECT_EQ(small.areaHeight, 5500 - 1080 - 550);

    const WindowRules tall = windowRules(8000, false, false, 12000, 1080);
    EXPECT_EQ(tall.height, 8000);
    EXPECT_FALSE(tall.leaveMaximized);

    const WindowRules maximized = windowRules(12000, true, false, 12000, 1080);
    EXPECT_TRUE(maximized.leaveMaximized);
    EXPECT_EQ(maximized.height, 11600);
    EXPECT_EQ(maximized.areaHeight, 11600 - 1080 - 550);

    EXPECT_FALSE(windowRules(600, false, true, 12000, 1080).layoutArea);
    EXPECT_EQ(windowWidth, 10100);
}

} // namespace
