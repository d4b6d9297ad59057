/*
 * Each function changes one attribute in a copy of the widget's palette or font and sets that
 * copy, so the other attributes carry over.
 */
#include "platform/WidgetLook.h"

#include "platform/Colors.h"

#include <QWidget>

namespace vexo {

void setRoleColor(QWidget& widget, QPalette::ColorRole role, std::int32_t color) {
    QPalette palette = widget.palette();
    palette.setColor(role, toQColor(color));
    widget.setPalette(palette);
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
