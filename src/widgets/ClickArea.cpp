/*
 * Brings the mouse, the keyboard and assistive technology together in click(), which emits
 * clicked(). The constructor registers the factory that gives Qt's accessibility a button
 * interface for the widget. Focus changes only ask for a repaint; paintEvent() then draws the
 * frame or leaves it out.
 */
#include "widgets/ClickArea.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vexo {

namespace {

class ClickAreaAccessible : public QAccessibleWidget {
public:
    explicit ClickAreaAccessible(ClickArea* area) : QAccessibleWidget(area, QAccessible::Button) {}

    QStringList actionNames() const override {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& actionName) override {
        if (actionName == pressAction()) {
            static_cast<ClickArea*>(widget())->click();
        } else {
            QAccessibleWidget::doAction(actionName);
        }
    }
};

// Qt tries an object's class name and then those of its base classes, so a subclass can get this
// interface too; null leaves the object to other factories.
QAccessibleInterface* clickAreaAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(ClickArea::staticMetaObject.className()) && object->isWidgetType()) {
        return new ClickAreaAccessible(static_cast<ClickArea*>(object));
    }
    return nullptr;
}

} // namespace

ClickArea::ClickArea(QWidget* parent) : QWidget(parent) {
    // A static is initialised once, however many areas are made, so the factory is installed a
    // single time.
    static const bool factoryInstalled = (QAccessible::installFactory(clickAreaAccessible), true);
    Q_UNUSED(factoryInstalled)
    setAutoFillBackground(true);
}

void ClickArea::click() {
    Q_EMIT clicked();
}

void ClickArea::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging off the area before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        click();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ClickArea::keyPressEvent(QKeyEvent* event) {
    // The Enter key of the number pad arrives with KeypadModifier; other modifiers leave the key
    // to QWidget.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            click();
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

void ClickArea::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (hasFocus()) {
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
        // The 2-wide pen reaches 1 to each side of its line, so the line is moved in by 1: for a
        // 100 by 40 area it runs from (1, 1) to (99, 39), and the frame ends at the widget's edge.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void ClickArea::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void ClickArea::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

} // namespace vexo
