/*
 * Applies the limits that BoardLayout::windowRules() works out in twips to a window sized in
 * pixels. placeAtStart() sizes the window before it has a frame, shown() corrects that once by the
 * real frame, and apply() then enforces the rules and refreshes the board's scroll range.
 */
#include "app/WindowSizeRules.h"

#include "board/TaskBoard.h"
#include "model/BoardLayout.h"
#include "platform/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vexo {

namespace {

constexpr int startWidth = 10575, startHeight = 8865;

} // namespace

void WindowSizeRules::placeAtStart() {
    window_.resize(toPixels(startWidth), toPixels(startHeight));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        window_.move(screen->availableGeometry().center() - window_.rect().center());
    }
}

void WindowSizeRules::shown() {
    // The designed start size is the outer size.
    if (!shownBefore_) {
        shownBefore_ = true;
        // resize() sets the size inside the frame: for an outer width of 705 and a frame that adds
        // 8, it must be given 697.
        window_.resize(toPixels(startWidth) - (window_.frameGeometry().width() - window_.width()),
                       toPixels(startHeight) - (window_.frameGeometry().height() - window_.height()));
    }
    apply();
}

void WindowSizeRules::apply() {
    if (applying_) {
        return;
    }
    applying_ = true;
    const int frameExtraHeight = window_.frameGeometry().height() - window_.height();
    const int frameExtraWidth = window_.frameGeometry().width() - window_.width();
    const QScreen* screen = window_.screen();
    const int screenHeight = screen ? toTwips(screen->geometry().height()) : 0;
    const BoardLayout::WindowRules rules =
        BoardLayout::windowRules(toTwips(window_.frameGeometry().height()), window_.isMaximized(),
                                 window_.isMinimized(), screenHeight, TaskBoard::areaTop);
    if (rules.leaveMaximized) {
        // Only the maximised flag is cleared; the window's other state flags stay as they are.
        window_.setWindowState(window_.windowState() & ~Qt::WindowMaximized);
        window_.move(window_.x(), 0);
    }
    if (rules.layoutArea) {
        board_.placeArea(rules.areaHeight);
        window_.resize(toPixels(BoardLayout::windowWidth) - frameExtraWidth,
                       toPixels(rules.height) - frameExtraHeight);
    } else if (toPixels(rules.height) != window_.frameGeometry().height()) {
        window_.resize(window_.width(), toPixels(rules.height) - frameExtraHeight);
    }
    applying_ = false;
    // Calls nested in the resizes above return early, so the range is updated once, after the last
    // resize.
    board_.updateScrollRange();
}

} // namespace vexo
