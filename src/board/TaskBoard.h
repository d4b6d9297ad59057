#pragma once

#include "board/EntryHost.h"
#include "document/BoardBuildWalk.h"
#include "model/BoardLayout.h"
#include "model/CategoryTable.h"
#include "platform/XmlDocument.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollBar;
class QTextEdit;
class QTreeWidgetItem;
class QWidget;

namespace vexo {

class BoardArea;
class CategorySelectorPanel;
class CategoryTable;
class ClassSelectorPanel;
class Clock;
class EntryRow;
class MessageBoxService;
class TaskClasses;
class TaskList;
class vTodoEntry;

// The task board of the main window: the area con with the board panel ic, the scroll bar
// vScroll, one entry per shown task, and the class and category pop-ups. Its widgets are
// children of the window, at the window's designed places. Entries get rows, kept from build
// to build, when they come into view or are reached otherwise; the first and the last entry
// always have theirs, so that Tab and Shift+Tab enter the board at its ends. What reaches beyond
// the board (the title box, the Filter button, Ctrl+S) it signals; the window connects them.
class TaskBoard : public QObject, public EntryHost, private BoardBuildTarget {
    Q_OBJECT
public:
    static constexpr int maxEntries = BoardLayout::maxEntries;
    static constexpr int areaTop = 1080;

    // The entries' edits go to the list; its category table is theirs.
    TaskBoard(QWidget& window, TaskList& list, const Clock& clock, MessageBoxService& messages,
              const TaskClasses& classes);
    ~TaskBoard() override;
    Q_DISABLE_COPY_MOVE(TaskBoard)

    // Discards all entries and builds them anew from listDOM; false after a failure, which
    // it reports itself.
    bool build(const std::optional<xml::Document>& listDOM);
    // The same after a change the program made itself to the list the last build walked whole
    // (a sort, a filter, an added or a removed task): only the tasks up to the end of the board
    // are read, not the whole list, unless the number of hidden tasks is not known.
    bool rebuild(const std::optional<xml::Document>& listDOM);
    // What such a change did to the number of hidden tasks: nothing means it is not known (a
    // filter that failed half way), and the next rebuild walks the whole list.
    void setHiddenTasks(std::optional<std::size_t> hiddenTasks) { hiddenTasks_ = hiddenTasks; }
    void hiddenTaskRemoved();
    // A build, a load or a dialog inside one is running: the board must not be rebuilt.
    bool isBusy() const { return busy_ > 0; }
    // The next build is the first of a newly opened list: it tells of the entry limit again.
    void startNewList() { limitShown_ = false; }
    // Every entry is taken: a further shown task gets none.
    bool isFull() const { return entryCount() == maxEntries; }
    // The message that the board holds no further entry.
    void showEntryLimit();
    // A rebuild that keeps the scroll position, the focused task and its caret; false after a
    // failure.
    bool rebuildKeepingView();

    // An entry was set to class DELETE: the next tick of the housekeeping removes such a task.
    bool deletedTaskPending() const { return deletedTaskPending_; }
    // One tick of the housekeeping: the first task of class DELETE goes and the board is built
    // again at its scroll position; never inside a load or another build, which it waits out.
    void removeDeletedTaskWhenFree();

    // Lays the whole board out again (a row may have changed its height).
    void resize_components() override;
    void viewClassSelector(vTodoEntry& objEntry) override;
    void viewCategorySelector(vTodoEntry& objEntry) override;

    // The window's size rules give the area its height; the area starts below the toolbar.
    void placeArea(int areaHeight);
    // The board panel fills the area's width.
    void fitPanelToArea();
    void updateScrollRange();
    void scrollToBottom();
    // Keeps the scroll position of before a rebuild, as far as the new range allows.
    void restoreScrollValue(int value);
    // The focus goes to the newest entry, unless the last build refused one.
    void focusNewestEntry();
    void closePopups();
    void discardEntries();

    // Whether the widget is one of the board's, in the area or a pop-up.
    bool holds(const QWidget* widget) const;
    QScrollBar* scrollBar() const { return vScroll_; }
    int entryCount() const { return static_cast<int>(entries_.size()); }
    // The entry in position k, 1 to entryCount.
    vTodoEntry& entry(int k) const { return *entries_.at(k - 1); }
    // The position of the entry, 1 to entryCount, or 0 for one no longer on the board.
    int positionOf(const vTodoEntry& objEntry) const;
    // The board panel ic, which holds the rows.
    QWidget* boardPanel() const { return ic_; }
    vTodoEntry* popupEntry() const { return popupEntry_; }
    // The board's geometry in twips.
    int areaHeight() const { return areaHeight_; }
    int panelTop() const { return panelTop_; }
    int panelHeight() const { return panelHeight_; }

Q_SIGNALS:
    // The build's steps beyond the board.
    void titleMet(const xml::Node& titleElement);
    // After each task of a build: whether a hidden task was met so far.
    void hiddenTasksMet(bool hidden);
    // The list has no tasks at all.
    void noTasksMet();
    // Ctrl+S in a subject box.
    void saveKeyPressed();

private:
    void createControls(QWidget& window, const TaskClasses& classes);
    bool runBuild(const std::optional<xml::Document>& listDOM,
                  const std::function<void(const xml::Document&)>& walk);
    void layoutBoard();
    void orderTabs();
    // The position of the entry whose text has the window's focus, or 0.
    int focusedEntryPosition() const;
    void onScroll(int value);
    // Gives rows to the entries in the area, and to the first and the last.
    void giveRowsInView();
    void giveRowSilently(vTodoEntry& objEntry);
    std::unique_ptr<EntryRow> takeRow();
    void placePopup(QWidget* popup, int left, vTodoEntry& objEntry);
    void chooseClass(int index);
    void chooseCategory(QTreeWidgetItem* node);
    // Hides a pop-up; the focus, if it was inside, goes back to the entry's text first, so that
    // it never wanders to whatever comes next in the window.
    void hidePopup(QWidget* popup);
    void closeClassSelector();
    void closeCategorySelector();
    void removeDeletedTask();

    // The entries' reports.
    void listChanged() override;
    void noteDeletedTaskAvailable() override;
    bool Form_KeyDown(int keyCode, int shift) override;
    void focusWindow() override;
    void giveRow(vTodoEntry& objEntry) override;
    void tabbingFrom(vTodoEntry& objEntry, bool forward) override;
    void entryFocused(vTodoEntry& objEntry) override;
    void focusClassSelector(vTodoEntry& objEntry) override;
    void focusCategorySelector(vTodoEntry& objEntry) override;
    void chooseClassByKey(vTodoEntry& objEntry, int index) override;
    QTextEdit& measuringBox() override;

    // The board build's steps.
    void clearBoard() override;
    void showTitle(const xml::Node& titleElement) override;
    bool addEntry() override;
    void setTaskDOMElement(const xml::Node& task) override;
    void setClass(const QString& classText) override;
    void setCategory(const QString& categoryId) override;
    void setDescription(const QString& text) override;
    void setAsNotChanged() override;
    void setHiddenTasksMet(bool hidden) override;
    void showNoTasks() override;

    QWidget& window_;
    TaskList& list_;
    const Clock& clock_;
    MessageBoxService& messages_;
    CategoryTable& categories_;

    BoardArea* con_ = nullptr;
    QWidget* ic_ = nullptr;
    QScrollBar* vScroll_ = nullptr;
    ClassSelectorPanel* picClassMenu_ = nullptr;
    CategorySelectorPanel* picCategorySelector_ = nullptr;

    // The looks of the categories met in the running build: the table reads the document at
    // every look-up, and 200 entries share a few categories.
    QHash<QString, CategoryLook> buildCategoryLooks_;
    std::vector<std::unique_ptr<vTodoEntry>> entries_;
    // Rows of the previous build that the next one fills again, hidden until then.
    std::vector<std::unique_ptr<EntryRow>> spareRows_;
    std::unique_ptr<EntryRow> measuringRow_;
    vTodoEntry* popupEntry_ = nullptr;

    int areaHeight_ = 0;
    int panelTop_ = 0;
    int panelHeight_ = 0;

    // A build is running (a nested event loop may be open inside it): the build lays the board
    // out once at its end.
    int busy_ = 0;
    bool buildRunning_ = false;
    bool boardCleared_ = false;
    bool entryRefused_ = false;
    // The hidden tasks of the list, as the last build counted them; none after a failure.
    std::optional<std::size_t> hiddenTasks_;
    // The limit message was shown for the list open: rebuilds do not repeat it.
    bool limitShown_ = false;
    // The position of the entry whose text had the focus when the build cleared the board.
    int focusedPosition_ = 0;
    bool deletedTaskPending_ = false;
};

} // namespace vexo
