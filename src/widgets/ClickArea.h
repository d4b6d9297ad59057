#pragma once

#include <QWidget>

namespace vexo {

// A filled area that acts on a click, as the forms' picture boxes and tiles do. Assistive
// technology sees a button whose press is the click; given the focus, Enter and Space press it
// too, and a frame in the text colour shows where the focus is.
class ClickArea : public QWidget {
    Q_OBJECT
public:
    explicit ClickArea(QWidget* parent);
    Q_DISABLE_COPY_MOVE(ClickArea)

    void click();

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace vexo
