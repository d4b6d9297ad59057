#pragma once

#include <QPushButton>
#include <cstdint>

namespace vexo {

// A toolbar button that wraps its caption over several lines under an optional picture, so
// that "Edit Categories" fits its narrow button. Its background follows QPalette::Button.
class ToolbarButton : public QPushButton {
    Q_OBJECT
public:
    ToolbarButton(const QString& caption, QWidget* parent);
    Q_DISABLE_COPY_MOVE(ToolbarButton)

    void setPicture(const QPixmap& picture);
    // A colour of the list's own (0x00BBGGRR) instead of the theme's. On a fixed colour the
    // caption takes the light scheme's text colour, readable whatever the theme.
    void setBackColor(std::int32_t color, bool fixed);
    // Where the caption is drawn, wrapped at word boundaries: below the picture, if any.
    QRect captionArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect faceArea() const;
    QPoint pictureTopLeft() const;

    QPixmap picture_;
};

} // namespace vexo
