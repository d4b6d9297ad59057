#pragma once

#include "board/TaskBoard.h"

#include <QPointer>
#include <QWidget>

namespace vexo {

// The control that had the focus when a dialog opened gets it back once the dialog has closed
// and the board has been rebuilt, unless it was on the board, whose rows the rebuild reuses.
class FocusReturn {
public:
    FocusReturn(const QWidget& window, const TaskBoard& board)
        : control_(window.focusWidget()), board_(board) {}
    ~FocusReturn() {
        if (control_ && control_->isVisible() && control_->isEnabled() && !board_.holds(control_)) {
            control_->setFocus(Qt::OtherFocusReason);
        }
    }
    Q_DISABLE_COPY_MOVE(FocusReturn)

private:
    QPointer<QWidget> control_;
    const TaskBoard& board_;
};

} // namespace vexo
