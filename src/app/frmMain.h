#pragma once

#include "app/FilterHighlight.h"
#include "app/ListFileChooser.h"
#include "app/ListInstances.h"
#include "app/OtherWriters.h"
#include "app/RecoveryCopies.h"
#include "board/TaskBoard.h"
#include "board/mdMausRad.h"
#include "model/AppContext.h"
#include "model/TaskList.h"
#include "platform/FileDialogService.h"
#include "platform/XmlDocument.h"

#include <QWidget>
#include <memory>
#include <optional>

class QKeySequence;
class QPushButton;
class QTimer;

namespace vexo {

class ToolbarButton;
class ListHeader;
class WindowSizeRules;
class frmFilter;
class frmSort;
class vTodoEntry;

// The main window: toolbar, list title and path, the task board and the open task list. The
// list's state is the TaskList's; the board itself is a TaskBoard.
class frmMain : public QWidget {
    Q_OBJECT
public:
    // Builds the window and runs its Load: no list open, list commands disabled.
    explicit frmMain(AppContext& context);
    ~frmMain() override;
    Q_DISABLE_COPY_MOVE(frmMain)

    // Public operations of the window.
    void resize_components() { board_->resize_components(); }
    void viewCategorySelector(vTodoEntry& objEntry) { board_->viewCategorySelector(objEntry); }
    void viewClassSelector(vTodoEntry& objEntry) { board_->viewClassSelector(objEntry); }

    // Reads a list file into a new document and shows it; reports its own failures.
    void loadListFile(const QString& path);
    // Open List with a path given instead of one chosen in the dialog (the command line's list).
    void openGivenList(const QString& path);
    // Discards all entries and builds them anew from the list's document; false after a failure.
    bool buildBoardFromDOM();
    // The process ends when the window closes: the list's memory is left to the system then.
    void leaveListMemoryToProcessExit() { leaveListMemoryToExit_ = true; }
    // One tick of mainTimer (the timer calls it every 100 ms; tests call it by hand).
    void onMainTimerTick();
    // Starts writing the recovery copy of unsaved changes, as recoveryTimer does about 2 s after
    // a change; writeRecoveryCopy also waits until it is written.
    void startRecoveryCopy() { recovery_.write(); }
    void writeRecoveryCopy() {
        recovery_.write();
        recovery_.finishWriting();
    }
    // At start-up with no list open: offers the newest recovery copy that a crash left behind.
    void offerRecoveryCopy();

    TaskList& list() { return list_; }
    const std::optional<xml::Document>& listDOM() const { return list_.document(); }
    int entryCount() const { return board_->entryCount(); }
    // The entry in position k, 1 to entryCount.
    vTodoEntry& entry(int k) const { return board_->entry(k); }
    bool listIsChanged() const { return list_.isChanged(); }
    QString currentFilePath() const { return list_.path(); }
    bool filterSignalPending() const { return filterHighlight_->isPending(); }
    bool deletedTaskPending() const { return board_->deletedTaskPending(); }
    vTodoEntry* popupEntry() const { return board_->popupEntry(); }
    bool isWheelHooked() const { return wheel_.isHooked(); }

    // The board's geometry in twips.
    int areaHeight() const { return board_->areaHeight(); }
    int boardPanelTop() const { return board_->panelTop(); }
    int boardPanelHeight() const { return board_->panelHeight(); }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Construction and start-up.
    void createControls();
    // A toolbar button at its designed place that runs the command when clicked.
    ToolbarButton* addToolbarButton(const QString& name, const QString& caption, int left,
                                    void (frmMain::*command)());
    void connectControls();
    void addShortcut(const QKeySequence& keys, QPushButton* button);
    void load();
    void loadClassDescriptions();
    // The list commands, which need an open list.
    void activateControls(bool b);

    void addTask();
    // Ctrl+S, in the window or in a subject box.
    void saveByKey();
    // The board build after the window's own change of the list: the board's part of it only.
    bool rebuildBoard();

    // The list file commands.
    void newList();
    void openList();
    void openChosenList(const FileDialogResult& chosen);
    void saveList();
    void askSaveFirst();
    void openListOrItsCopy(const QString& path);
    // Builds the board from the list just read or restored from path; a list that cannot be
    // shown no longer belongs to the file.
    bool showList(const QString& path);
    // A list the board cannot show no longer belongs to its file, and the list commands go.
    void detachUnreadableList(const QString& path);
    FileResult saveListFile(const QString& path);

    // The dialogs.
    void showFilter();
    void showSort();
    void showCategories();
    void showExport();
    void showAbout();
    void exitProgram();
    void unload();

    // Recovery copies.
    void showRestoredList();
    void discardRecoveryCopy();

    AppContext& context_;
    // Before the board and the recovery copies, which work on it.
    TaskList list_;
    ListFileChooser listFiles_;

    ToolbarButton* cmdAdd_ = nullptr;
    ToolbarButton* cmdNew_ = nullptr;
    ToolbarButton* cmdLoadXML_ = nullptr;
    ToolbarButton* cmdSaveXML_ = nullptr;
    ToolbarButton* cmdCategories_ = nullptr;
    ToolbarButton* cmdFilter_ = nullptr;
    ToolbarButton* cmdSort_ = nullptr;
    ToolbarButton* cmdExport_ = nullptr;
    ToolbarButton* cmdAbout_ = nullptr;
    ToolbarButton* cmdExit_ = nullptr;
    std::unique_ptr<ListHeader> header_;
    std::unique_ptr<WindowSizeRules> sizeRules_;
    std::unique_ptr<TaskBoard> board_;
    std::unique_ptr<OtherWriters> otherWriters_;
    std::unique_ptr<FilterHighlight> filterHighlight_;
    QTimer* mainTimer_ = nullptr;
    mdMausRad wheel_;

    // The window's state.
    bool unloaded_ = false;
    bool leaveListMemoryToExit_ = false;
    // The last save-first prompt was answered No: the list's changes are to be dropped.
    bool changesDeclined_ = false;

    std::unique_ptr<frmFilter> filterDialog_;
    std::unique_ptr<frmSort> sortDialog_;
    RecoveryCopies recovery_;
    ListInstances instances_{*this};
};

} // namespace vexo
