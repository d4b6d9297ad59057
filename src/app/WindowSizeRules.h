#pragma once

class QWidget;

namespace vexo {

class TaskBoard;

// The main window's size rules: the designed start size as its outer size, a fixed width, a
// minimum height, no maximised state on a short screen, and the board's area as tall as the
// window leaves it.
class WindowSizeRules {
public:
    WindowSizeRules(QWidget& window, TaskBoard& board) : window_(window), board_(board) {}

    // The start size, centred on the primary screen, before the window has a frame.
    void placeAtStart();
    // The first showing: only now is the frame known.
    void shown();
    // After every resize and showing.
    void apply();

private:
    QWidget& window_;
    TaskBoard& board_;
    bool shownBefore_ = false;
    // apply() resizes the window, which calls it again.
    bool applying_ = false;
};

} // namespace vexo
