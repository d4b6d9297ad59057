#pragma once

#include <QWidget>

class QLabel;
class QTextEdit;

namespace vexo {

// The widgets of one board row: the row panel pb with the class label, the tick, the subject
// box and the category label, at their designed places. Creating these widgets is the dear
// part of a board build, so the board keeps the rows of one build for the next; every build
// still makes new entries, each of which gives its row the state of a freshly loaded one.
class vTodoEntry;

class EntryRow : public QWidget {
    Q_OBJECT
public:
    explicit EntryRow(QWidget* boardPanel);
    Q_DISABLE_COPY_MOVE(EntryRow)

    QLabel* lblClass = nullptr;
    QLabel* pbCheck = nullptr;
    QTextEdit* txtSubject = nullptr;
    QLabel* lblCategory = nullptr;
    // The entry the row shows now; none while it waits for the next build.
    vTodoEntry* entry = nullptr;
};

} // namespace vexo
