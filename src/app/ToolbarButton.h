#pragma once

#include <QPushButton>

namespace vexo {

// A toolbar button that wraps its caption over several lines under an optional picture, so
// that "Edit Categories" fits its narrow button. Its background follows QPalette::Button.
class ToolbarButton : public QPushButton {
    Q_OBJECT
public:
    ToolbarButton(const QString& caption, QWidget* parent);
    Q_DISABLE_COPY_MOVE(ToolbarButton)

    void setPicture(const QPixmap& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

} // namespace vexo
