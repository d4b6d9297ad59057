/*
 * Turns wheel events into single steps of a scroll bar, as an event filter on both the bar and a
 * window. The bar stays filtered while it is the target; hooking the window also decides whether a
 * notch over the bar moves it. Both paths end in wheelScroll.
 */
#include "board/mdMausRad.h"

#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

namespace vexo {

mdMausRad::~mdMausRad() {
    unhookWheel();
}

void mdMausRad::setWheelTarget(QScrollBar* bar) {
    if (target_ == bar) {
        return;
    }
    if (target_) {
        target_->removeEventFilter(this);
    }
    target_ = bar;
    if (target_) {
        target_->installEventFilter(this);
    }
}

void mdMausRad::hookWheel(QWidget* window) {
    if (hookedWindow_ == window) {
        return;
    }
    unhookWheel();
    hookedWindow_ = window;
    window->installEventFilter(this);
}

void mdMausRad::unhookWheel() {
    if (hookedWindow_) {
        hookedWindow_->removeEventFilter(this);
    }
    hookedWindow_ = nullptr;
}

bool mdMausRad::wheelScroll(int rotation) {
    if (!target_ || !target_->isEnabled()) {
        return true;
    }
    const int value = target_->value();
    // Only the sign counts: from value 5, a rotation of 120 gives 4 and -120 gives 6. Zero would
    // fall into the downward branch, so eventFilter sorts it out beforehand.
    if (rotation > 0) {
        if (value > target_->minimum()) {
            target_->setValue(value - 1);
        }
    } else if (value < target_->maximum()) {
        target_->setValue(value + 1);
    }
    return true;
}

bool mdMausRad::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_ && event->type() == QEvent::Wheel) {
        const int rotation = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (isHooked() && rotation != 0) {
            wheelScroll(rotation);
        }
        return true;
    }
    if (watched != hookedWindow_ || event->type() != QEvent::Wheel) {
        return false;
    }
    // The window gets the event through event(), which runs no event filters; sending it again
    // would re-enter this filter.
    const int rotation = static_cast<QWheelEvent*>(event)->angleDelta().y();
    // The window's own handling first, then the step.
    watched->event(event);
    if (rotation != 0) {
        wheelScroll(rotation);
    }
    return true;
}

} // namespace vexo
