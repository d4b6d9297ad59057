#pragma once

class QTextEdit;

namespace vexo {

class vTodoEntry;

// What a task entry asks of the board that holds it.
class EntryHost {
public:
    virtual ~EntryHost() = default;
    // Lays the whole board out again (a row may have changed its height).
    virtual void resize_components() = 0;
    virtual void listChanged() = 0;
    virtual void noteDeletedTaskAvailable() = 0;
    virtual void viewClassSelector(vTodoEntry& objEntry) = 0;
    virtual void viewCategorySelector(vTodoEntry& objEntry) = 0;
    // A key pressed in a subject box; true when the window acted on it (the key is consumed).
    virtual bool Form_KeyDown(int keyCode, int shift) = 0;
    // Escape in a subject box hands the focus back to the window.
    virtual void focusWindow() = 0;
    // The entry needs its widgets: the host gives it a row.
    virtual void giveRow(vTodoEntry& objEntry) = 0;
    // Tab (forward) or Shift+Tab is about to leave the entry's subject box.
    virtual void tabbingFrom(vTodoEntry& objEntry, bool forward) = 0;
    // The subject box got the focus by the keyboard or from the program: its row comes into view.
    virtual void entryFocused(vTodoEntry& objEntry) = 0;
    // The keys of the subject box: a pop-up opened with the focus in it, or a class chosen at once
    // (index 0 to 5, A to DELETE), each as the mouse would do it.
    virtual void focusClassSelector(vTodoEntry& objEntry) = 0;
    virtual void focusCategorySelector(vTodoEntry& objEntry) = 0;
    virtual void chooseClassByKey(vTodoEntry& objEntry, int index) = 0;
    // A subject box set up as every row's, never shown: it counts the display lines of texts
    // that have no row.
    virtual QTextEdit& measuringBox() = 0;
};

} // namespace vexo
