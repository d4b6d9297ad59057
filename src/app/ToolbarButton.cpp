#include "app/ToolbarButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace vexo {

ToolbarButton::ToolbarButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

void ToolbarButton::setPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

void ToolbarButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    QRect area = rect().adjusted(2, 2, -2, -2);
    if (!picture_.isNull()) {
        const QSize size = picture_.deviceIndependentSize().toSize();
        const QPoint topLeft(area.center().x() - size.width() / 2 + 1, area.top() + 1);
        painter.drawPixmap(topLeft, picture_);
        area.setTop(topLeft.y() + size.height());
    }
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text());
}

} // namespace vexo
