/*
 * Changes the colours, the font weight and the position of widgets. The palette and font setters
 * copy what the widget has, alter the copy and set it back, so the other roles and font properties
 * stay as they were.
 */
#include "widgets/WidgetLook.h"

#include "platform/Twips.h"
#include "widgets/Colors.h"

#include <QWidget>

namespace vexo {

void setRoleColor(QWidget& widget, QPalette::ColorRole role, std::int32_t color) {
    QPalette palette = widget.palette();
    palette.setColor(role, toQColor(color));
    widget.setPalette(palette);
}

void setWindowColors(QWidget& widget, std::int32_t background, std::int32_t foreground) {
    const QColor window = toQColor(background);
    const QColor text = toQColor(foreground);
    // The comparison reads the widget's current colour group, while setColor below writes both
    // roles in all groups.
    if (widget.palette().color(QPalette::Window) == window &&
        widget.palette().color(QPalette::WindowText) == text) {
        return;
    }
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    widget.setPalette(palette);
}

void placeTwips(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(twipsRect(left, top, width, height));
}

void setBold(QWidget& widget, bool bold) {
    if (widget.font().bold() == bold) {
        return;
    }
    QFont font = widget.font();
    font.setBold(bold);
    widget.setFont(font);
}

} // namespace vexo
