/*
 * Draws a push button whose caption wraps below an optional picture. The style paints only the
 * empty bevel; pictureTopLeft() and captionArea() then place picture and text, both measured from
 * faceArea(), and the text starts below the picture's height.
 */
#include "app/ToolbarButton.h"

#include "widgets/Colors.h"

#include <QApplication>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace vexo {

ToolbarButton::ToolbarButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

void ToolbarButton::setPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

void ToolbarButton::setBackColor(std::int32_t color, bool fixed) {
    QPalette colors = palette();
    colors.setColor(QPalette::Button, toQColor(color));
    const QPalette theme = QApplication::palette(this);
    // Set group by group, so that under the theme a disabled caption keeps its own disabled
    // colour; with a fixed colour the three groups share one text colour.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colors.setColor(group, QPalette::ButtonText,
                        fixed ? toQColor(lightSchemeText) : theme.color(group, QPalette::ButtonText));
    }
    setPalette(colors);
}

void ToolbarButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    if (!picture_.isNull()) {
        painter.drawPixmap(pictureTopLeft(), picture_);
    }
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(captionArea(), Qt::AlignCenter | Qt::TextWordWrap, text());
}

QRect ToolbarButton::faceArea() const {
    return rect().adjusted(2, 2, -2, -2);
}

QPoint ToolbarButton::pictureTopLeft() const {
    const QRect face = faceArea();
    // Measured in logical pixels, as a high-density pixmap holds more. On a button 65 wide the
    // face runs from 2 to 62 with its centre at 32, so a picture 32 wide starts at 17.
    return {face.center().x() - picture_.deviceIndependentSize().toSize().width() / 2 + 1, face.top() + 1};
}

QRect ToolbarButton::captionArea() const {
    QRect area = faceArea();
    if (!picture_.isNull()) {
        area.setTop(pictureTopLeft().y() + picture_.deviceIndependentSize().toSize().height());
    }
    return area;
}

} // namespace vexo
