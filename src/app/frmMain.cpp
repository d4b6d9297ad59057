/*
 * Runs the main window: it builds the toolbar, header and board around one shared list_, and turns
 * buttons, keys and signals into commands on that list. Commands that add, filter or sort tasks
 * work on the document first and then rebuild the board from it. Replacing the list follows a
 * fixed order: askSaveFirst(), the choice of a file, discardRecoveryCopy(), then loading the file
 * or restoring its copy. Closing ends in unload(), which asks the same question and settles the
 * recovery copy before the list is closed.
 */
#include "app/frmMain.h"

#include "about/LicenseText.h"
#include "about/frmSplash.h"
#include "about/mdCompDateUpdate.h"
#include "app/FocusReturn.h"
#include "app/ListHeader.h"
#include "app/ToolbarButton.h"
#include "app/WindowSizeRules.h"
#include "board/vTodoEntry.h"
#include "categories/frmCatagory.h"
#include "document/TaskListDocument.h"
#include "export/frmExport.h"
#include "filter_sort/frmFilter.h"
#include "filter_sort/frmSort.h"
#include "model/CategoryTable.h"
#include "model/TaskClasses.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/MessageBoxService.h"
#include "platform/ProgramInfo.h"
#include "platform/SettingsStore.h"
#include "platform/Twips.h"
#include "platform/mdFiles.h"
#include "widgets/Keys.h"
#include "widgets/Pictures.h"
#include "widgets/WidgetLook.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QShortcut>
#include <QTimer>
#include <cstdint>

namespace vexo {

namespace {

const QString readErrorPrefix = QStringLiteral("XML-Read-Error: ");
const QString writeErrorPrefix = QStringLiteral("XML-Write-Error: ");

// In twips. The buttons start 960 apart but are 975 wide, so each overlaps its left neighbour by
// 15: cmdNew starts at 960, before cmdAdd ends at 975.
constexpr int buttonWidth = 975, buttonHeight = 795;
constexpr std::int32_t aboutBackground = 0x00FFB4AA;

} // namespace

frmMain::frmMain(AppContext& context)
    : context_(context), listFiles_(context.fileDialog, context.settings),
      recovery_(list_, context.recovery, context.messages, context.clock, this) {
    // The order matters: connectControls() connects objects that createControls() makes, and
    // load() uses the header and board and starts the timer.
    createControls();
    connectControls();
    load();
}

frmMain::~frmMain() {
    // The wheel's target is the board's scroll bar, so the hook goes before the board. The board
    // in turn was given this window and list_, so it goes while both are still whole.
    wheel_.unhookWheel();
    board_.reset();
}

// ---------------------------------------------------------------------------------------------
// Construction and start-up

ToolbarButton* frmMain::addToolbarButton(const QString& name, const QString& caption, int left,
                                         void (frmMain::*command)()) {
    auto* button = new ToolbarButton(caption, this);
    button->setObjectName(name);
    button->setGeometry(twipsRect(left, 0, buttonWidth, buttonHeight));
    connect(button, &QPushButton::clicked, this, command);
    return button;
}

void frmMain::createControls() {
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(QIcon(loadPicture(QStringLiteral(":/icons/vexotodo.png"))));

    cmdAdd_ = addToolbarButton(QStringLiteral("cmdAdd"), QStringLiteral("Add Task"), 0, &frmMain::addTask);
    cmdAdd_->setPicture(loadPicture(QStringLiteral(":/icons/add.png")));
    cmdNew_ = addToolbarButton(QStringLiteral("cmdNew"), QStringLiteral("New List"), 960, &frmMain::newList);
    cmdLoadXML_ =
        addToolbarButton(QStringLiteral("cmdLoadXML"), QStringLiteral("Open List"), 1920, &frmMain::openList);
    cmdSaveXML_ =
        addToolbarButton(QStringLiteral("cmdSaveXML"), QStringLiteral("Save List"), 2880, &frmMain::saveList);
    cmdCategories_ = addToolbarButton(QStringLiteral("cmdCategories"), QStringLiteral("Edit Categories"),
                                      3840, &frmMain::showCategories);
    cmdFilter_ =
        addToolbarButton(QStringLiteral("cmdFilter"), QStringLiteral("Filter"), 4800, &frmMain::showFilter);
    cmdSort_ = addToolbarButton(QStringLiteral("cmdSort"), QStringLiteral("Sort"), 5760, &frmMain::showSort);
    cmdExport_ =
        addToolbarButton(QStringLiteral("cmdExport"), QStringLiteral("Export"), 6720, &frmMain::showExport);
    cmdAbout_ =
        addToolbarButton(QStringLiteral("cmdAbout"), QStringLiteral("About"), 7680, &frmMain::showAbout);
    cmdExit_ =
        addToolbarButton(QStringLiteral("cmdExit"), QStringLiteral("Exit"), 8640, &frmMain::exitProgram);
    cmdExit_->setPicture(loadPicture(QStringLiteral(":/icons/exit.png")));
    filterHighlight_ = std::make_unique<FilterHighlight>(*cmdFilter_);

    header_ = std::make_unique<ListHeader>(*this, list_);

    board_ = std::make_unique<TaskBoard>(*this, list_, context_.clock, context_.messages, context_.classes);
    // OtherWriters here and WindowSizeRules below are given the board by reference, so it has to
    // be created before them.
    otherWriters_ = std::make_unique<OtherWriters>(list_, *board_, context_.messages);

    mainTimer_ = new QTimer(this);
    mainTimer_->setObjectName(QStringLiteral("mainTimer"));
    mainTimer_->setInterval(100);

    sizeRules_ = std::make_unique<WindowSizeRules>(*this, *board_);
    // resizeEvent() uses sizeRules_ without a check. The window is still hidden here, and Qt holds
    // back the resize event of a hidden widget until it is shown.
    sizeRules_->placeAtStart();
}

void frmMain::connectControls() {
    connect(mainTimer_, &QTimer::timeout, this, &frmMain::onMainTimerTick);
    // The filter dialog outlives a single opening, so it must be given the new document or it
    // would go on with the replaced one. Without a dialog there is nothing to do: showFilter()
    // hands over the document when it creates one.
    connect(&list_, &TaskList::replaced, this, [this] {
        if (filterDialog_) {
            filterDialog_->setDOMObject(list_.document());
        }
    });
    connect(otherWriters_.get(), &OtherWriters::reloadFailed, this, &frmMain::detachUnreadableList);
    connect(board_.get(), &TaskBoard::titleMet, this,
            [this](const xml::Node& titleElement) { header_->showTitle(titleElement); });
    connect(board_.get(), &TaskBoard::hiddenTasksMet, this,
            [this](bool hidden) { filterHighlight_->setHiddenTasksMet(hidden); });
    connect(board_.get(), &TaskBoard::noTasksMet, this, [this] { filterHighlight_->showNoTasks(); });
    connect(board_.get(), &TaskBoard::saveKeyPressed, this, &frmMain::saveByKey);
    // Loading and saving can both change the list's path, so both report it to instances_, which
    // openChosenList() asks before it opens a list.
    connect(&list_, &TaskList::replaced, this, [this] { instances_.showing(list_.path()); });
    connect(&list_, &TaskList::saved, this, [this] { instances_.showing(list_.path()); });
    // The keys desktop programs share; Ctrl+S is the window's and the board's own key handling.
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), cmdNew_);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), cmdLoadXML_);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), cmdExit_);
}

void frmMain::addShortcut(const QKeySequence& keys, QPushButton* button) {
    // click() does nothing on a disabled button, so a shortcut obeys the same enabled state as the
    // mouse.
    connect(new QShortcut(keys, this), &QShortcut::activated, button, &QPushButton::click);
}

void frmMain::load() {
    header_->showNoList();
    activateControls(false);
    mdCompDateUpdate::updateCompilationDate(context_.program, context_.clock);
    // The filter dialog is created on its first opening and then gets the document shown.
    setWindowTitle(applicationTitle);
    sizeRules_->apply();
    resize_components();
    board_->fitPanelToArea();
    loadClassDescriptions();
    mainTimer_->start();
}

void frmMain::loadClassDescriptions() {
    const QString path = context_.program.pathBesideExecutable(QStringLiteral("classes.dat"));
    // A missing description file costs only a warning; the start goes on without the descriptions.
    if (!context_.classes.readDescriptions(path)) {
        context_.messages.showWarning(path + QStringLiteral(" not found!"));
    }
}

// Covers the buttons that need a list; New, Open, About and Exit stay usable without one. The
// state of cmdSaveXML_ also decides whether saveByKey() saves.
void frmMain::activateControls(bool b) {
    for (ToolbarButton* button : {cmdFilter_, cmdSaveXML_, cmdSort_, cmdAdd_, cmdCategories_, cmdExport_}) {
        button->setEnabled(b);
    }
}

// ---------------------------------------------------------------------------------------------
// The window's size and the board's commands

void frmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sizeRules_->apply();
}

void frmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    sizeRules_->shown();
}

void frmMain::addTask() {
    if (!list_.document()) {
        return;
    }
    // The new task would get no entry: the user could neither see nor reach it.
    if (board_->isFull()) {
        board_->showEntryLimit();
        return;
    }
    // A failure is reported and ends the command before the board is touched.
    if (!runReported(QStringLiteral("File-Format-Error: "), context_.messages,
                     [&] { createTaskElement(*list_.document(), context_.clock); })) {
        return;
    }
    const bool built = rebuildBoard(); // the new task is shown, so the hidden ones stay as many
    board_->scrollToBottom();
    // After a failed build the newest entry need not be the new task, so the focus is left alone.
    if (built) {
        board_->focusNewestEntry();
    }
}

void frmMain::saveByKey() {
    // Saving may rebuild the board, so it runs after the key's own handling has finished,
    // never inside a subject box that the rebuild discards. Without a list it does nothing.
    if (cmdSaveXML_->isEnabled()) {
        QMetaObject::invokeMethod(this, &frmMain::saveList, Qt::QueuedConnection);
    }
}

void frmMain::keyPressEvent(QKeyEvent* event) {
    if (keys::isSave(event->key(), keys::shiftState(event->modifiers()))) {
        saveByKey();
    } else {
        QWidget::keyPressEvent(event);
    }
}

// ---------------------------------------------------------------------------------------------
// Loading a list onto the board

void frmMain::loadListFile(const QString& path) {
    const TaskList::Hold hold(list_);
    runReported(readErrorPrefix, context_.messages, [&] {
        // A failed load is reported, but showList() still runs: the result of its build decides
        // whether the path is shown or the list is detached from the file.
        const FileResult loaded = list_.load(path);
        if (!loaded.ok) {
            context_.messages.showError(readErrorPrefix + loaded.errorText);
        }
        showList(path);
        // The build writes what it shows back into each task: no change of a list just read.
        list_.markUnchanged();
    });
}

bool frmMain::showList(const QString& path) {
    board_->startNewList();
    const bool built = buildBoardFromDOM();
    // The path and the list's buttons appear only once the board could be built, so that no
    // command is offered on a list that could not be shown.
    if (built) {
        header_->showPath(path);
        activateControls(true);
    } else {
        detachUnreadableList(path);
    }
    return built;
}

// Reached both from a failed build in showList() and from a failed reload by OtherWriters.
// Switching the buttons off also stops the save key, which goes by the save button.
void frmMain::detachUnreadableList(const QString& path) {
    header_->showPath(QStringLiteral("Can't read file ") + path);
    list_.detachFromFile();
    activateControls(false);
}

bool frmMain::buildBoardFromDOM() {
    // The build writes into the tasks it shows; while the hold lives, no recovery copy is written
    // that could catch the list half way. Holds nest: newList() takes one, loadListFile() a second
    // and this method a third.
    const TaskList::Hold hold(list_);
    return board_->build(list_.document());
}

bool frmMain::rebuildBoard() {
    const TaskList::Hold hold(list_);
    return board_->rebuild(list_.document());
}

// ---------------------------------------------------------------------------------------------
// The list file commands

void frmMain::askSaveFirst() {
    if (!list_.isChanged() || !list_.document()) {
        return;
    }
    // Yes means save. No is remembered in changesDeclined_ until discardRecoveryCopy() reads and
    // clears it, so that method must follow before the list is replaced or closed.
    changesDeclined_ =
        !context_.messages.askYesNo(QStringLiteral("Don't you want to save first?"), QStringLiteral("Save"));
    if (!changesDeclined_) {
        saveList();
    }
}

void frmMain::newList() {
    const FocusReturn focus(*this, *board_);
    askSaveFirst();
    const std::optional<FileDialogResult> chosen =
        listFiles_.choose(FileDialogMode::Save, QStringLiteral("New List"));
    if (!chosen) {
        return;
    }
    // Comes after the cancel check, so that a cancelled dialog leaves the list and its copy alone,
    // and before the load, which replaces the path and the change mark that the copy is judged by.
    discardRecoveryCopy();
    {
        // One hold spans creating the file and loading it, so that no copy of the old list is
        // written in between.
        const TaskList::Hold hold(list_);
        createListFile(chosen->fileName, context_.messages);
        loadListFile(chosen->fileName);
    }
    listFiles_.rememberFolder(*chosen);
}

void frmMain::openList() {
    const FocusReturn focus(*this, *board_);
    askSaveFirst();
    const std::optional<FileDialogResult> chosen =
        listFiles_.choose(FileDialogMode::Open, QStringLiteral("Open List"));
    if (chosen) {
        openChosenList(*chosen);
    }
}

void frmMain::openGivenList(const QString& path) {
    askSaveFirst();
    // The dialog hands over full paths; a relative one must not change meaning later.
    const QFileInfo file(path);
    openChosenList({false, file.absoluteFilePath(), file.fileName()});
}

void frmMain::openChosenList(const FileDialogResult& chosen) {
    // A list another window shows comes to the front there instead of opening twice.
    if (instances_.handOver(chosen.fileName)) {
        return;
    }
    // Comes after the hand-over check: when another window takes the list, this window keeps its
    // own list and recovery copy.
    discardRecoveryCopy();
    openListOrItsCopy(chosen.fileName);
    listFiles_.rememberFolder(chosen);
}

void frmMain::openListOrItsCopy(const QString& path) {
    // While the question is open, no copy is written for the list being replaced.
    const TaskList::Hold hold(list_);
    // True means that the copy is already in list_, so it only needs showing; reading the file now
    // would throw the restored changes away.
    if (recovery_.offerFor(path)) {
        showRestoredList();
    } else {
        loadListFile(path);
    }
}

void frmMain::saveList() {
    // A failed write keeps the list marked as changed, and its recovery copy. A file deleted
    // or moved away is written again while its folder is there; a list whose path now leads to
    // another file asks where to save it.
    if (list_.writesItsOwnFile() && !saveListFile(list_.path()).redirected) {
        return;
    }
    const FocusReturn focus(*this, *board_);
    const std::optional<FileDialogResult> chosen =
        listFiles_.choose(FileDialogMode::Save, QStringLiteral("Save List"));
    if (!chosen) {
        return;
    }
    // Only a written file is read back; after a failed write the list stays as it is.
    if (!saveListFile(chosen->fileName).ok) {
        return;
    }
    loadListFile(chosen->fileName);
    listFiles_.rememberFolder(*chosen);
}

FileResult frmMain::saveListFile(const QString& path) {
    const FileResult saved = list_.save(path);
    otherWriters_->showSaved(saved, path);
    // A redirected save is not shown as an error, because for the list's own path saveList()
    // answers it by asking for another file.
    if (!saved.redirected && !saved.ok) {
        context_.messages.showError(writeErrorPrefix + saved.errorText);
    }
    return saved;
}

// ---------------------------------------------------------------------------------------------
// The dialogs

void frmMain::showFilter() {
    const FocusReturn focus(*this, *board_);
    // Created once and kept between openings, until it reports itself discarded or the window
    // closes.
    if (!filterDialog_) {
        filterDialog_ = std::make_unique<frmFilter>(list_.categories(), context_.messages, this);
        filterDialog_->setDOMObject(list_.document());
    }
    const bool changedVisibility = filterDialog_->showModal();
    // Looked at again because exitProgram() and unload() reset this pointer, and events are still
    // handled while the modal dialog is open.
    if (filterDialog_) {
        // Three cases: a known count goes to the board; no count after a change makes the board's
        // count unknown; no count and no change leaves the board's count as it was.
        if (const std::optional<std::size_t> hidden = filterDialog_->hiddenTasks()) {
            board_->setHiddenTasks(hidden);
        } else if (changedVisibility) {
            board_->setHiddenTasks(std::nullopt); // it failed half way
        }
        if (filterDialog_->isDiscarded()) {
            filterDialog_.reset();
        }
    }
    rebuildBoard();
    // A filter that hides every task shows none, so the build marks nothing itself.
    if (changedVisibility) {
        list_.markChanged();
    }
}

void frmMain::showSort() {
    const FocusReturn focus(*this, *board_);
    if (!sortDialog_) {
        sortDialog_ = std::make_unique<frmSort>(context_.messages, this);
    }
    if (list_.document()) {
        // Handed over at every opening, because a replaced list is passed on only to the filter
        // dialog.
        sortDialog_->setDOM(*list_.document());
    }
    const bool movedTasks = sortDialog_->showModal();
    if (sortDialog_ && sortDialog_->isDiscarded()) {
        sortDialog_.reset();
    }
    rebuildBoard();
    // Tasks sorted while all are hidden: the build shows none and marks nothing itself.
    if (movedTasks) {
        list_.markChanged();
    }
}

void frmMain::showCategories() {
    const FocusReturn focus(*this, *board_);
    // Made anew for each opening, unlike the filter and sort dialogs, so it carries nothing over
    // from one list to the next.
    frmCatagory editor(list_.categories(), context_.messages, context_.colorChooser, this);
    if (editor.showModal()) {
        list_.markChanged();
    }
}

void frmMain::showExport() {
    if (!list_.document()) {
        return;
    }
    const FocusReturn focus(*this, *board_);
    frmExport exporter(context_, list_.categories(), this);
    exporter.setDOM(*list_.document());
    exporter.setListFile(list_.path());
    exporter.showModal();
}

void frmMain::showAbout() {
    const FocusReturn focus(*this, *board_);
    frmSplash about(context_.program, this);
    about.setBackColor(aboutBackground);
    about.setLicenseText(licenseText);
    about.showModal();
}

void frmMain::exitProgram() {
    filterDialog_.reset();
    sortDialog_.reset();
    // close() leads to closeEvent() and so to unload(), which is where the question about saving
    // is asked.
    close();
}

void frmMain::closeEvent(QCloseEvent* event) {
    unload();
    // Accepted whatever the user answered: the question offers saving or not saving, but no way to
    // stay.
    event->accept();
}

void frmMain::unload() {
    if (unloaded_) {
        return;
    }
    // Set before the question, because events are still handled while the box is open: a second
    // close then returns at once, and a window activated again no longer hooks the wheel.
    unloaded_ = true;
    askSaveFirst();
    // Needs the list's change mark and the user's answer, so it runs after askSaveFirst() and
    // before the list is closed.
    discardRecoveryCopy();
    // The tick works on the board's entries and the list, so it stops before either is taken down.
    mainTimer_->stop();
    wheel_.unhookWheel();
    board_->discardEntries();
    if (leaveListMemoryToExit_) {
        list_.closeLeavingMemoryToProcessExit();
    } else {
        list_.close();
    }
    filterDialog_.reset();
    sortDialog_.reset();
}

// ---------------------------------------------------------------------------------------------
// Activation and the housekeeping timer

bool frmMain::event(QEvent* event) {
    // The wheel is hooked only while this window is active; losing activation always unhooks it,
    // even after unload().
    if (event->type() == QEvent::WindowActivate && !unloaded_) {
        wheel_.setWheelTarget(board_->scrollBar());
        // Looked up at each activation, so adding or removing the marker file takes effect without
        // a restart.
        if (mdFiles::fileExists(context_.program.pathBesideExecutable(QStringLiteral("debug_marker")))) {
            wheel_.unhookWheel();
        } else {
            wheel_.hookWheel(this);
        }
    } else if (event->type() == QEvent::WindowDeactivate) {
        wheel_.unhookWheel();
    }
    return QWidget::event(event);
}

// Runs every 100 ms. The change mark is polled here, so the bold caption of the save button may
// follow a change one tick late.
void frmMain::onMainTimerTick() {
    filterHighlight_->tick();
    setBold(*cmdSaveXML_, list_.isChanged());
    board_->removeDeletedTaskWhenFree();
}

// ---------------------------------------------------------------------------------------------
// Recovery copies

void frmMain::offerRecoveryCopy() {
    if (recovery_.offerAny()) {
        showRestoredList();
    }
}

void frmMain::showRestoredList() {
    const TaskList::Hold hold(list_);
    // The list file itself is written only when the user saves; the copy stays until then.
    const QString path = list_.path();
    // Unlike loadListFile(), this does not mark the list unchanged: the restored changes are not
    // yet in the list file.
    runReported(readErrorPrefix, context_.messages, [&] { showList(path); });
}

void frmMain::discardRecoveryCopy() {
    // Changes the user declined go with their copy. If the user chose to save but the write failed
    // or the dialog was cancelled, the list is still changed and nothing was declined, so the copy
    // is kept. After a successful save there is no change left to keep.
    recovery_.discard(list_.isChanged() && !changesDeclined_);
    changesDeclined_ = false;
}

} // namespace vexo
