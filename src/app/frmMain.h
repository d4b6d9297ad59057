#pragma once

#include "app/AppContext.h"
#include "board/EntryHost.h"
#include "board/Housekeeping.h"
#include "board/mdMausRad.h"
#include "document/BoardBuildWalk.h"
#include "platform/FileDialogService.h"
#include "platform/XmlDocument.h"

#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QKeySequence;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;
class QTreeWidgetItem;

namespace vexo {

class CategorySelectorPanel;
class EntryRow;
class ClassSelectorPanel;
class ToolbarButton;
class frmFilter;
class frmSort;
class vTodoEntry;

// The main window: toolbar, list title and path, the task board with its entries and pop-ups,
// and the one open task list document. Everything about the list starts here.
class frmMain : public QWidget, public EntryHost, private BoardBuildTarget {
    Q_OBJECT
public:
    static constexpr int maxEntries = 200;

    // Builds the window and runs its Load: no list open, list commands disabled.
    explicit frmMain(AppContext& context);
    ~frmMain() override;
    Q_DISABLE_COPY_MOVE(frmMain)

    // Public operations of the window.
    void resize_components() override;
    void viewCategorySelector(vTodoEntry& objEntry) override;
    void viewClassSelector(vTodoEntry& objEntry) override;
    void activateControls(bool b);
    bool Form_KeyDown(int keyCode, int shift) override;
    void listChanged() override;
    void noteDeletedTaskAvailable() override;
    void focusWindow() override;

    // Reads a list file into a new document and shows it; reports its own failures.
    void loadListFile(const QString& path);
    // Open List with a path given instead of one chosen in the dialog (the command line's list).
    void openGivenList(const QString& path);
    // Discards all entries and builds them anew from listDOM; false after a failure.
    bool buildBoardFromDOM();
    // One tick of mainTimer (the timer calls it every 100 ms; tests call it by hand).
    void onMainTimerTick();

    const std::optional<xml::Document>& listDOM() const { return listDOM_; }
    int entryCount() const { return static_cast<int>(entries_.size()); }
    // The entry in position k, 1 to entryCount.
    vTodoEntry& entry(int k) const { return *entries_.at(k - 1); }
    bool listIsChanged() const { return listIsChanged_; }
    QString currentFilePath() const { return currentFilePath_; }
    bool filterSignalPending() const { return filterSignalPending_; }
    bool deletedTaskPending() const { return deletedTaskPending_; }
    vTodoEntry* popupEntry() const { return popupEntry_; }
    bool isWheelHooked() const { return wheel_.isHooked(); }

    // The board's geometry in twips.
    int areaHeight() const { return areaHeight_; }
    int boardPanelTop() const { return panelTop_; }
    int boardPanelHeight() const { return panelHeight_; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Construction and start-up.
    void createControls();
    ToolbarButton* addToolbarButton(const QString& name, const QString& caption, int left);
    void connectControls();
    void addShortcut(const QKeySequence& keys, QPushButton* button);
    void load();
    void loadClassDescriptions();

    // The board.
    void layoutBoard();
    void updateScrollRange();
    void onScroll(int value);
    void applySizeRules();
    void addTask();
    void onTitleChanged(const QString& text);
    void closePopups();
    std::unique_ptr<EntryRow> takeRow();
    void placePopup(QWidget* popup, int left, const vTodoEntry& objEntry);
    void chooseClass(int index);
    void chooseCategory(QTreeWidgetItem* node);

    // The board build's steps.
    void bindDocument(const xml::Document& listDOM) override;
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

    // The list file commands.
    void newList();
    void openList();
    void openChosenList(const FileDialogResult& chosen);
    void saveList();
    void askSaveFirst();
    bool saveListFile(const QString& path);
    std::optional<FileDialogResult> chooseFile(FileDialogMode mode, const QString& title);
    void rememberFolder(const FileDialogResult& chosen);

    // The dialogs.
    void showFilter();
    void showSort();
    void showCategories();
    void showExport();
    void showAbout();
    void exitProgram();
    void unload();

    void removalPass();
    void setFilterBackColor(std::int32_t color);

    AppContext& context_;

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
    QLineEdit* txtListTitle_ = nullptr;
    QLineEdit* txtFilePath_ = nullptr;
    QWidget* con_ = nullptr;
    QWidget* ic_ = nullptr;
    QScrollBar* vScroll_ = nullptr;
    QTimer* mainTimer_ = nullptr;
    ClassSelectorPanel* picClassMenu_ = nullptr;
    CategorySelectorPanel* picCategorySelector_ = nullptr;
    mdMausRad wheel_;

    // The window's state.
    std::vector<std::unique_ptr<vTodoEntry>> entries_;
    // Rows of the previous build that the next one fills again.
    std::vector<std::unique_ptr<EntryRow>> spareRows_;
    std::optional<xml::Document> listDOM_;
    bool boardReady_ = false;
    vTodoEntry* popupEntry_ = nullptr;
    bool deletedTaskPending_ = false;
    xml::Node titleElement_;
    QString currentFilePath_;
    bool filterSignalPending_ = false;
    bool listIsChanged_ = false;
    Housekeeping::FilterSignal filterSignal_;

    std::int32_t filterBackColor_ = 0;
    int areaHeight_ = 0;
    int panelTop_ = 0;
    int panelHeight_ = 0;

    // A load or a board build is running (a nested event loop may be open inside it): the
    // removal pass waits, and the build lays the board out once at its end.
    int busy_ = 0;
    bool buildRunning_ = false;
    bool boardCleared_ = false;
    bool entryRefused_ = false;
    bool settingTitle_ = false;
    bool applyingSizeRules_ = false;
    bool shownBefore_ = false;
    bool unloaded_ = false;

    std::unique_ptr<frmFilter> filterDialog_;
    std::unique_ptr<frmSort> sortDialog_;
};

} // namespace vexo
