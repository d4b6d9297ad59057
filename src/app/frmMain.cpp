#include "app/frmMain.h"

#include "about/LicenseText.h"
#include "about/frmSplash.h"
#include "about/mdCompDateUpdate.h"
#include "app/ToolbarButton.h"
#include "categories/frmCatagory.h"
#include "document/TaskListDocument.h"
#include "export/frmExport.h"
#include "filter_sort/frmFilter.h"
#include "filter_sort/frmSort.h"
#include "model/BoardLayout.h"
#include "model/CategoryTable.h"
#include "model/TaskClasses.h"
#include "platform/ClassesFile.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/MessageBoxService.h"
#include "platform/ProgramInfo.h"
#include "platform/SettingsStore.h"
#include "platform/Twips.h"
#include "platform/mdFiles.h"
#include "widgets/Colors.h"
#include "widgets/WidgetLook.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>

namespace vexo {

namespace {

const QString listFileFilter = QStringLiteral("Task List (*.xml)|*.xml");
const QString listFileSuffix = QStringLiteral("xml");
const QString fileSection = QStringLiteral("File");
const QString pathKey = QStringLiteral("Path");
const QString readErrorPrefix = QStringLiteral("XML-Read-Error: ");
const QString writeErrorPrefix = QStringLiteral("XML-Write-Error: ");

constexpr int startWidth = 10575, startHeight = 8865;
constexpr int buttonWidth = 975, buttonHeight = 795;
constexpr std::int32_t aboutBackground = 0x00FFB4AA;
constexpr int keyS = 83;
constexpr int ctrlAlone = 2;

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

QLineEdit* makeLineBox(QWidget* parent, const QString& name, const QString& toolTip) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setFrame(false);
    box->setToolTip(toolTip);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    box->setPalette(palette);
    return box;
}

} // namespace

frmMain::frmMain(AppContext& context)
    : context_(context), recovery_(list_, context.recovery, context.messages, context.clock, this) {
    createControls();
    connectControls();
    load();
}

frmMain::~frmMain() {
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
    setWindowIcon(QIcon(QStringLiteral(":/icons/vexotodo.png")));

    cmdAdd_ = addToolbarButton(QStringLiteral("cmdAdd"), QStringLiteral("Add Task"), 0, &frmMain::addTask);
    cmdAdd_->setPicture(QPixmap(QStringLiteral(":/icons/add.png")));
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
    cmdExit_->setPicture(QPixmap(QStringLiteral(":/icons/exit.png")));
    filterBackColor_ = fromQColor(cmdFilter_->palette().color(QPalette::Button));

    txtListTitle_ = makeLineBox(this, QStringLiteral("txtListTitle"), QStringLiteral("Task LIst Title"));
    QFont titleFont = txtListTitle_->font();
    titleFont.setStyleHint(QFont::SansSerif);
    titleFont.setPointSizeF(8.25);
    titleFont.setBold(true);
    txtListTitle_->setFont(titleFont);
    txtListTitle_->setGeometry(twipsRect(0, 840, 3435, 255));
    txtFilePath_ = makeLineBox(this, QStringLiteral("txtFilePath"), QStringLiteral("Task List File Path"));
    txtFilePath_->setReadOnly(true);
    txtFilePath_->setGeometry(twipsRect(3420, 840, 6555, 255));

    BoardHost& host = *this;
    board_ = std::make_unique<TaskBoard>(*this, host, context_.clock, context_.messages, list_.categories(),
                                         context_.classes);

    mainTimer_ = new QTimer(this);
    mainTimer_->setObjectName(QStringLiteral("mainTimer"));
    mainTimer_->setInterval(100);

    resize(toPixels(startWidth), toPixels(startHeight));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void frmMain::connectControls() {
    connect(txtListTitle_, &QLineEdit::textChanged, this, &frmMain::onTitleChanged);
    connect(mainTimer_, &QTimer::timeout, this, &frmMain::onMainTimerTick);
    connect(&list_, &TaskList::replaced, this, [this] {
        if (filterDialog_) {
            filterDialog_->setDOMObject(list_.document());
        }
    });
    // The keys desktop programs share; Ctrl+S is the board's own key handling (Form_KeyDown).
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), cmdNew_);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), cmdLoadXML_);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), cmdExit_);
}

void frmMain::addShortcut(const QKeySequence& keys, QPushButton* button) {
    connect(new QShortcut(keys, this), &QShortcut::activated, button, &QPushButton::click);
}

void frmMain::load() {
    txtListTitle_->setText(QString());
    txtFilePath_->setText(QStringLiteral("List not loaded"));
    deletedTaskPending_ = false;
    activateControls(false);
    mdCompDateUpdate::updateCompilationDate(context_.program, context_.clock);
    titleElement_ = xml::Node();
    // The filter dialog is created on its first opening and then gets the document shown.
    setWindowTitle(applicationTitle);
    applySizeRules();
    resize_components();
    board_->fitPanelToArea();
    loadClassDescriptions();
    mainTimer_->start();
}

void frmMain::loadClassDescriptions() {
    const QString path = context_.program.pathBesideExecutable(QStringLiteral("classes.dat"));
    if (!mdFiles::fileExists(path)) {
        context_.messages.showWarning(path + QStringLiteral(" not found!"));
        return;
    }
    // A shorter file replaces the descriptions it has; the others keep their defaults.
    const QStringList lines = readTextLines(path, TaskClasses::count);
    for (int i = 0; i < lines.size(); ++i) {
        context_.classes.setDescription(i, lines.at(i));
    }
}

void frmMain::activateControls(bool b) {
    for (ToolbarButton* button : {cmdFilter_, cmdSaveXML_, cmdSort_, cmdAdd_, cmdCategories_, cmdExport_}) {
        button->setEnabled(b);
    }
}

// ---------------------------------------------------------------------------------------------
// The window's size and the board's commands

void frmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applySizeRules();
}

void frmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The frame is known only now: the designed start size is the outer size.
    if (!shownBefore_) {
        shownBefore_ = true;
        resize(toPixels(startWidth) - (frameGeometry().width() - width()),
               toPixels(startHeight) - (frameGeometry().height() - height()));
    }
    applySizeRules();
}

void frmMain::applySizeRules() {
    if (applyingSizeRules_) {
        return;
    }
    applyingSizeRules_ = true;
    const int frameExtraHeight = frameGeometry().height() - height();
    const int frameExtraWidth = frameGeometry().width() - width();
    const QScreen* screen = this->screen();
    const int screenHeight = screen ? toTwips(screen->geometry().height()) : 0;
    const BoardLayout::WindowRules rules = BoardLayout::windowRules(
        toTwips(frameGeometry().height()), isMaximized(), isMinimized(), screenHeight, TaskBoard::areaTop);
    if (rules.leaveMaximized) {
        setWindowState(windowState() & ~Qt::WindowMaximized);
        move(x(), 0);
    }
    if (rules.layoutArea) {
        board_->placeArea(rules.areaHeight);
        resize(toPixels(BoardLayout::windowWidth) - frameExtraWidth,
               toPixels(rules.height) - frameExtraHeight);
    } else if (toPixels(rules.height) != frameGeometry().height()) {
        resize(width(), toPixels(rules.height) - frameExtraHeight);
    }
    applyingSizeRules_ = false;
    board_->updateScrollRange();
}

void frmMain::addTask() {
    if (!list_.document()) {
        return;
    }
    if (!runReported(QStringLiteral("File-Format-Error: "), context_.messages,
                     [&] { createTaskElement(*list_.document(), context_.clock); })) {
        return;
    }
    const bool built = buildBoardFromDOM();
    board_->scrollToBottom();
    if (built) {
        board_->focusNewestEntry();
    }
}

void frmMain::onTitleChanged(const QString& text) {
    if (settingTitle_ || titleElement_.isNull()) {
        return;
    }
    titleElement_.setText(text);
    listChanged();
}

void frmMain::listChanged() {
    list_.markChanged();
}

bool frmMain::Form_KeyDown(int keyCode, int shift) {
    if (shift != ctrlAlone || keyCode != keyS) {
        return false;
    }
    // Saving may rebuild the board, so it runs after the key's own handling has finished,
    // never inside a subject box that the rebuild discards. Without a list it does nothing.
    if (cmdSaveXML_->isEnabled()) {
        QMetaObject::invokeMethod(this, &frmMain::saveList, Qt::QueuedConnection);
    }
    return true;
}

void frmMain::keyPressEvent(QKeyEvent* event) {
    const int shift = (event->modifiers().testFlag(Qt::ShiftModifier) ? 1 : 0) |
                      (event->modifiers().testFlag(Qt::ControlModifier) ? 2 : 0) |
                      (event->modifiers().testFlag(Qt::AltModifier) ? 4 : 0);
    if (!Form_KeyDown(event->key(), shift)) {
        QWidget::keyPressEvent(event);
    }
}

void frmMain::focusWindow() {
    setFocus();
}

// ---------------------------------------------------------------------------------------------
// Loading a list onto the board

void frmMain::loadListFile(const QString& path) {
    const TaskList::Hold hold(list_);
    runReported(readErrorPrefix, context_.messages, [&] {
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
    const bool built = buildBoardFromDOM();
    if (built) {
        txtFilePath_->setText(path);
    } else {
        txtFilePath_->setText(QStringLiteral("Can't read file ") + path);
        list_.detachFromFile();
    }
    activateControls(built);
    return built;
}

bool frmMain::buildBoardFromDOM() {
    const TaskList::Hold hold(list_);
    return board_->build(list_.document());
}

void frmMain::showTitle(const xml::Node& titleElement) {
    titleElement_ = titleElement;
    settingTitle_ = true;
    txtListTitle_->setText(titleElement.text());
    settingTitle_ = false;
}

void frmMain::setHiddenTasksMet(bool hidden) {
    setBold(*cmdFilter_, hidden);
    filterSignalPending_ = hidden;
}

void frmMain::showNoTasks() {
    setBold(*cmdFilter_, false);
}

// ---------------------------------------------------------------------------------------------
// The list file commands

void frmMain::askSaveFirst() {
    if (!list_.isChanged() || !list_.document()) {
        return;
    }
    changesDeclined_ =
        !context_.messages.askYesNo(QStringLiteral("Don't you want to save first?"), QStringLiteral("Save"));
    if (!changesDeclined_) {
        saveList();
    }
}

std::optional<FileDialogResult> frmMain::chooseFile(FileDialogMode mode, const QString& title) {
    FileDialogRequest request;
    request.mode = mode;
    request.initDir = context_.settings.read(fileSection, pathKey, QString());
    request.filter = listFileFilter;
    request.title = title;
    // The Open dialog shows *.xml files only, so a list saved without the suffix would be lost
    // from sight; the dialog's own overwrite check should see the name that gets written.
    if (mode == FileDialogMode::Save) {
        request.defaultSuffix = listFileSuffix;
    }
    FileDialogResult chosen = context_.fileDialog.show(request);
    if (chosen.cancelled) {
        return std::nullopt;
    }
    if (mode == FileDialogMode::Save) {
        chosen.addSuffixIfNone(listFileSuffix);
    }
    return chosen;
}

void frmMain::rememberFolder(const FileDialogResult& chosen) {
    context_.settings.write(fileSection, pathKey, chosen.folder());
}

void frmMain::newList() {
    const FocusReturn focus(*this, *board_);
    askSaveFirst();
    const std::optional<FileDialogResult> chosen =
        chooseFile(FileDialogMode::Save, QStringLiteral("New List"));
    if (!chosen) {
        return;
    }
    discardRecoveryCopy();
    {
        const TaskList::Hold hold(list_);
        createListFile(chosen->fileName, context_.messages);
        loadListFile(chosen->fileName);
    }
    rememberFolder(*chosen);
}

void frmMain::openList() {
    const FocusReturn focus(*this, *board_);
    askSaveFirst();
    const std::optional<FileDialogResult> chosen =
        chooseFile(FileDialogMode::Open, QStringLiteral("Open List"));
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
    discardRecoveryCopy();
    openListOrItsCopy(chosen.fileName);
    rememberFolder(chosen);
}

void frmMain::openListOrItsCopy(const QString& path) {
    // While the question is open, no copy is written for the list being replaced.
    const TaskList::Hold hold(list_);
    if (recovery_.offerFor(path)) {
        showRestoredList();
    } else {
        loadListFile(path);
    }
}

void frmMain::saveList() {
    if (mdFiles::fileExists(list_.path())) {
        // A failed write keeps the list marked as changed, and its recovery copy.
        saveListFile(list_.path());
        return;
    }
    const FocusReturn focus(*this, *board_);
    const std::optional<FileDialogResult> chosen =
        chooseFile(FileDialogMode::Save, QStringLiteral("Save List"));
    if (!chosen) {
        return;
    }
    // Only a written file is read back; after a failed write the list stays as it is.
    if (!saveListFile(chosen->fileName)) {
        return;
    }
    loadListFile(chosen->fileName);
    rememberFolder(*chosen);
}

bool frmMain::saveListFile(const QString& path) {
    const FileResult saved = list_.save(path);
    if (!saved.ok) {
        context_.messages.showError(writeErrorPrefix + saved.errorText);
    }
    return saved.ok;
}

// ---------------------------------------------------------------------------------------------
// The dialogs

void frmMain::showFilter() {
    const FocusReturn focus(*this, *board_);
    if (!filterDialog_) {
        filterDialog_ = std::make_unique<frmFilter>(list_.categories(), context_.messages, this);
        filterDialog_->setDOMObject(list_.document());
    }
    const bool changedVisibility = filterDialog_->showModal();
    if (filterDialog_ && filterDialog_->isDiscarded()) {
        filterDialog_.reset();
    }
    buildBoardFromDOM();
    // A filter that hides every task shows none, so the build marks nothing itself.
    if (changedVisibility) {
        listChanged();
    }
}

void frmMain::showSort() {
    const FocusReturn focus(*this, *board_);
    if (!sortDialog_) {
        sortDialog_ = std::make_unique<frmSort>(context_.messages, this);
    }
    if (list_.document()) {
        sortDialog_->setDOM(*list_.document());
    }
    const bool movedTasks = sortDialog_->showModal();
    if (sortDialog_ && sortDialog_->isDiscarded()) {
        sortDialog_.reset();
    }
    buildBoardFromDOM();
    // Tasks sorted while all are hidden: the build shows none and marks nothing itself.
    if (movedTasks) {
        listChanged();
    }
}

void frmMain::showCategories() {
    const FocusReturn focus(*this, *board_);
    frmCatagory editor(list_.categories(), context_.messages, context_.colorChooser, this);
    if (editor.showModal()) {
        listChanged();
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
    close();
}

void frmMain::closeEvent(QCloseEvent* event) {
    unload();
    event->accept();
}

void frmMain::unload() {
    if (unloaded_) {
        return;
    }
    unloaded_ = true;
    askSaveFirst();
    discardRecoveryCopy();
    mainTimer_->stop();
    wheel_.unhookWheel();
    board_->discardEntries();
    titleElement_ = xml::Node();
    list_.close();
    filterDialog_.reset();
    sortDialog_.reset();
}

// ---------------------------------------------------------------------------------------------
// Activation and the housekeeping timer

bool frmMain::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !unloaded_) {
        wheel_.setWheelTarget(board_->scrollBar());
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

void frmMain::noteDeletedTaskAvailable() {
    deletedTaskPending_ = true;
}

void frmMain::onMainTimerTick() {
    if (const std::optional<std::int32_t> color =
            Housekeeping::tickFilterHighlight(filterSignalPending_, filterSignal_, filterBackColor_)) {
        setFilterBackColor(*color);
    }
    setBold(*cmdSaveXML_, list_.isChanged());
    // A removal never runs inside a load or another rebuild; it waits for a later tick.
    if (deletedTaskPending_ && !list_.isHeld() && !board_->isBusy()) {
        removalPass();
    }
}

void frmMain::removalPass() {
    const TaskList::Hold hold(list_);
    if (list_.document()) {
        Housekeeping::removeFirstDeletedTask(*list_.document());
    }
    deletedTaskPending_ = false;
    // The board keeps its scroll position across the removal.
    const int position = board_->scrollBar()->value();
    buildBoardFromDOM();
    board_->restoreScrollValue(position);
}

void frmMain::setFilterBackColor(std::int32_t color) {
    filterBackColor_ = color;
    QPalette palette = cmdFilter_->palette();
    palette.setColor(QPalette::Button, toQColor(color));
    // The highlight's yellow is fixed, so is its caption's colour; otherwise the theme's holds.
    const QPalette theme = QApplication::palette(cmdFilter_);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::ButtonText,
                         color == Housekeeping::highlightColor ? toQColor(lightSchemeText)
                                                               : theme.color(group, QPalette::ButtonText));
    }
    cmdFilter_->setPalette(palette);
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
    runReported(readErrorPrefix, context_.messages, [&] { showList(path); });
}

void frmMain::discardRecoveryCopy() {
    recovery_.discard(list_.isChanged() && !changesDeclined_);
    changesDeclined_ = false;
}

} // namespace vexo
