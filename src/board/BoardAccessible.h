#pragma once

#include <QWidget>

namespace vexo {

class TaskBoard;

// The board area con. Assistive technology sees it as Qt's item views present their rows: a
// list with one item per entry in board order, whether or not the entry's row has widgets at
// the moment, named by the entry's text, class and category; then the two pop-ups.
class BoardArea : public QWidget {
    Q_OBJECT
public:
    BoardArea(const TaskBoard& board, QWidget* window);
    Q_DISABLE_COPY_MOVE(BoardArea)

    const TaskBoard& board() const { return board_; }
    // Tells assistive technology that the entries were built anew.
    void entriesReplaced();

private:
    const TaskBoard& board_;
};

} // namespace vexo
