#pragma once

#include <QObject>
#include <QPointer>

class QScrollBar;
class QWidget;

namespace vexo {

// Mouse-wheel scrolling of the board: while hooked, every wheel event that reaches the main
// window moves the scroll bar by one step, after the window's own handling of the event.
class mdMausRad : public QObject {
    Q_OBJECT
public:
    mdMausRad() = default;
    ~mdMausRad() override;
    Q_DISABLE_COPY_MOVE(mdMausRad)

    // The bar itself no longer turns with the wheel: a notch over it is one step while hooked,
    // as over the rest of the board, and nothing otherwise.
    void setWheelTarget(QScrollBar* bar);
    // Hooking an already hooked window changes nothing.
    void hookWheel(QWidget* window);
    void unhookWheel();
    bool isHooked() const { return !hookedWindow_.isNull(); }

    // One step: a positive rotation (away from the user) moves towards the top. A disabled bar
    // (the board fits its area) does not move.
    bool wheelScroll(int rotation);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QScrollBar> target_;
    QPointer<QWidget> hookedWindow_;
};

} // namespace vexo
