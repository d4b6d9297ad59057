#include "app/frmMain.h"

#include "about/frmSplash.h"
#include "about/mdCompDateUpdate.h"
#include "app/ToolbarButton.h"
#include "app/mdFiles.h"
#include "board/BoardLayout.h"
#include "board/EntryRow.h"
#include "board/Selectors.h"
#include "board/TaskClasses.h"
#include "board/TwipsGeometry.h"
#include "board/vTodoEntry.h"
#include "categories/CategoryTable.h"
#include "categories/CategoryViews.h"
#include "categories/frmCatagory.h"
#include "document/TaskListDocument.h"
#include "export/frmExport.h"
#include "filter_sort/frmFilter.h"
#include "filter_sort/frmSort.h"
#include "platform/ClassesFile.h"
#include "platform/Clock.h"
#include "platform/Colors.h"
#include "platform/MessageBoxService.h"
#include "platform/ProgramInfo.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

namespace vexo {

namespace {

const QString listFileFilter = QStringLiteral("Task List (*.xml)|*.xml");
const QString fileSection = QStringLiteral("File");
const QString pathKey = QStringLiteral("Path");

constexpr int startWidth = 10575, startHeight = 8865;
constexpr int buttonWidth = 975, buttonHeight = 795;
constexpr int areaTop = 1080, areaWidth = 9555;
constexpr int scrollLeft = 9540, scrollWidth = 435;
constexpr std::int32_t boardBackground = 0x00FFE0E0;
constexpr std::int32_t aboutBackground = 0x00FFB4AA;
constexpr int keyS = 83;
constexpr int ctrlAlone = 2;

// Raises a counter for the lifetime of a scope.
class BusyScope {
public:
    explicit BusyScope(int& counter) : counter_(counter) { ++counter_; }
    ~BusyScope() { --counter_; }
    Q_DISABLE_COPY_MOVE(BusyScope)

private:
    int& counter_;
};

// The control that had the focus when a dialog opened gets it back once the dialog has closed
// and the board has been rebuilt, unless it was on the board, whose rows the rebuild reuses.
class FocusReturn {
public:
    explicit FocusReturn(const QWidget* board) : control_(board->window()->focusWidget()), board_(board) {}
    ~FocusReturn() {
        if (control_ && control_->isVisible() && control_->isEnabled() && !board_->isAncestorOf(control_)) {
            control_->setFocus(Qt::OtherFocusReason);
        }
    }
    Q_DISABLE_COPY_MOVE(FocusReturn)

private:
    QPointer<QWidget> control_;
    const QWidget* board_;
};

QString describe(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

void setBold(QWidget* widget, bool bold) {
    if (widget->font().bold() == bold) {
        return;
    }
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

void setBackground(QWidget* widget, QPalette::ColorRole role, std::int32_t color) {
    QPalette palette = widget->palette();
    palette.setColor(role, toQColor(color));
    widget->setPalette(palette);
}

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

frmMain::frmMain(AppContext& context) : context_(context) {
    createControls();
    connectControls();
    load();
}

frmMain::~frmMain() {
    wheel_.unhookWheel();
    popupEntry_ = nullptr;
    entries_.clear();
    spareRows_.clear();
}

// ---------------------------------------------------------------------------------------------
// Construction and start-up

ToolbarButton* frmMain::addToolbarButton(const QString& name, const QString& caption, int left) {
    auto* button = new ToolbarButton(caption, this);
    button->setObjectName(name);
    button->setGeometry(twipsRect(left, 0, buttonWidth, buttonHeight));
    return button;
}

void frmMain::createControls() {
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/vexotodo.png")));

    cmdAdd_ = addToolbarButton(QStringLiteral("cmdAdd"), QStringLiteral("Add Task"), 0);
    cmdAdd_->setPicture(QPixmap(QStringLiteral(":/icons/add.png")));
    cmdNew_ = addToolbarButton(QStringLiteral("cmdNew"), QStringLiteral("New List"), 960);
    cmdLoadXML_ = addToolbarButton(QStringLiteral("cmdLoadXML"), QStringLiteral("Open List"), 1920);
    cmdSaveXML_ = addToolbarButton(QStringLiteral("cmdSaveXML"), QStringLiteral("Save List"), 2880);
    cmdCategories_ =
        addToolbarButton(QStringLiteral("cmdCategories"), QStringLiteral("Edit Categories"), 3840);
    cmdFilter_ = addToolbarButton(QStringLiteral("cmdFilter"), QStringLiteral("Filter"), 4800);
    cmdSort_ = addToolbarButton(QStringLiteral("cmdSort"), QStringLiteral("Sort"), 5760);
    cmdExport_ = addToolbarButton(QStringLiteral("cmdExport"), QStringLiteral("Export"), 6720);
    cmdAbout_ = addToolbarButton(QStringLiteral("cmdAbout"), QStringLiteral("About"), 7680);
    cmdExit_ = addToolbarButton(QStringLiteral("cmdExit"), QStringLiteral("Exit"), 8640);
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

    con_ = new QWidget(this);
    con_->setObjectName(QStringLiteral("con"));
    ic_ = new QWidget(con_);
    ic_->setObjectName(QStringLiteral("ic"));
    ic_->setAutoFillBackground(true);
    setBackground(ic_, QPalette::Window, boardBackground);
    picClassMenu_ = new ClassSelectorPanel(context_.classes, con_);
    picCategorySelector_ = new CategorySelectorPanel(con_);

    vScroll_ = new QScrollBar(Qt::Vertical, this);
    vScroll_->setObjectName(QStringLiteral("vScroll"));
    vScroll_->setRange(0, 200);
    vScroll_->setPageStep(10);
    vScroll_->setSingleStep(1);
    vScroll_->setEnabled(false);

    mainTimer_ = new QTimer(this);
    mainTimer_->setObjectName(QStringLiteral("mainTimer"));
    mainTimer_->setInterval(100);

    resize(toPixels(startWidth), toPixels(startHeight));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void frmMain::connectControls() {
    connect(cmdAdd_, &QPushButton::clicked, this, &frmMain::addTask);
    connect(cmdNew_, &QPushButton::clicked, this, &frmMain::newList);
    connect(cmdLoadXML_, &QPushButton::clicked, this, &frmMain::openList);
    connect(cmdSaveXML_, &QPushButton::clicked, this, &frmMain::saveList);
    connect(cmdCategories_, &QPushButton::clicked, this, &frmMain::showCategories);
    connect(cmdFilter_, &QPushButton::clicked, this, &frmMain::showFilter);
    connect(cmdSort_, &QPushButton::clicked, this, &frmMain::showSort);
    connect(cmdExport_, &QPushButton::clicked, this, &frmMain::showExport);
    connect(cmdAbout_, &QPushButton::clicked, this, &frmMain::showAbout);
    connect(cmdExit_, &QPushButton::clicked, this, &frmMain::exitProgram);
    connect(txtListTitle_, &QLineEdit::textChanged, this, &frmMain::onTitleChanged);
    connect(vScroll_, &QScrollBar::valueChanged, this, &frmMain::onScroll);
    connect(mainTimer_, &QTimer::timeout, this, &frmMain::onMainTimerTick);
    connect(picClassMenu_, &ClassSelectorPanel::classChosen, this, &frmMain::chooseClass);
    connect(picCategorySelector_, &CategorySelectorPanel::categoryChosen, this, &frmMain::chooseCategory);
}

void frmMain::load() {
    txtListTitle_->setText(QString());
    txtFilePath_->setText(QStringLiteral("List not loaded"));
    deletedTaskPending_ = false;
    activateControls(false);
    mdCompDateUpdate::updateCompilationDate(context_.program, context_.clock);
    boardReady_ = false;
    titleElement_ = xml::Node();
    entries_.clear();
    currentFilePath_.clear();
    context_.categories.setCategoriesDOMElement(std::nullopt);
    // The filter dialog is created on its first opening and then gets the document shown.
    setWindowTitle(applicationTitle);
    boardReady_ = true;
    applySizeRules();
    resize_components();
    ic_->setGeometry(0, 0, con_->width(), toPixels(panelHeight_));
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
    for (QPushButton* button :
         {static_cast<QPushButton*>(cmdFilter_), static_cast<QPushButton*>(cmdSaveXML_),
          static_cast<QPushButton*>(cmdSort_), static_cast<QPushButton*>(cmdAdd_),
          static_cast<QPushButton*>(cmdCategories_), static_cast<QPushButton*>(cmdExport_)}) {
        button->setEnabled(b);
    }
}

// ---------------------------------------------------------------------------------------------
// The board

void frmMain::resize_components() {
    if (!boardReady_ || buildRunning_) {
        return;
    }
    layoutBoard();
}

void frmMain::layoutBoard() {
    int y = BoardLayout::firstRowTop;
    for (const std::unique_ptr<vTodoEntry>& entry : entries_) {
        entry->autoResize();
        entry->placeRow(BoardLayout::rowLeft, y);
        y = entry->rowHeight() + y + BoardLayout::rowGap;
    }
    updateScrollRange();
}

void frmMain::updateScrollRange() {
    const BoardLayout::ScrollState current{panelTop_, panelHeight_, vScroll_->isEnabled(), vScroll_->value(),
                                           vScroll_->maximum()};
    const int lastTop = entries_.empty() ? 0 : entries_.back()->rowTop();
    const int lastHeight = entries_.empty() ? 0 : entries_.back()->rowHeight();
    const BoardLayout::ScrollState next =
        BoardLayout::updateScrollRange(entryCount(), lastTop, lastHeight, areaHeight_, current);
    panelHeight_ = next.panelHeight;
    ic_->resize(ic_->width(), toPixels(panelHeight_));
    if (!next.enabled) {
        panelTop_ = next.panelTop;
        ic_->move(0, toPixels(panelTop_));
        vScroll_->setEnabled(false);
        vScroll_->setValue(next.value);
        return;
    }
    vScroll_->setMaximum(next.maximum);
    vScroll_->setEnabled(true);
}

void frmMain::onScroll(int value) {
    panelTop_ = BoardLayout::panelTopForValue(panelHeight_, areaHeight_, value, vScroll_->maximum());
    ic_->move(0, toPixels(panelTop_));
}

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
        toTwips(frameGeometry().height()), isMaximized(), isMinimized(), screenHeight, areaTop);
    if (rules.leaveMaximized) {
        setWindowState(windowState() & ~Qt::WindowMaximized);
        move(x(), 0);
    }
    if (rules.layoutArea) {
        areaHeight_ = rules.areaHeight;
        con_->setGeometry(twipsRect(0, areaTop, areaWidth, areaHeight_));
        vScroll_->setGeometry(twipsRect(scrollLeft, areaTop, scrollWidth, areaHeight_));
        resize(toPixels(BoardLayout::windowWidth) - frameExtraWidth,
               toPixels(rules.height) - frameExtraHeight);
    } else if (toPixels(rules.height) != frameGeometry().height()) {
        resize(width(), toPixels(rules.height) - frameExtraHeight);
    }
    applyingSizeRules_ = false;
    updateScrollRange();
}

void frmMain::addTask() {
    if (!listDOM_) {
        return;
    }
    try {
        createTaskElement(*listDOM_, context_.clock);
    } catch (const std::exception& error) {
        context_.messages.showError(QStringLiteral("File-Format-Error: ") + describe(error));
        return;
    }
    const bool built = buildBoardFromDOM();
    vScroll_->setValue(vScroll_->maximum());
    // A refused entry leaves the newest position bound to another task: nothing to focus.
    if (built && !entryRefused_ && !entries_.empty()) {
        entries_.back()->setFocusA();
    }
}

void frmMain::onTitleChanged(const QString& text) {
    if (settingTitle_ || titleElement_.isNull()) {
        return;
    }
    titleElement_.setText(text);
}

void frmMain::listChanged() {
    listIsChanged_ = true;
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
// The selectors

void frmMain::viewClassSelector(vTodoEntry& objEntry) {
    placePopup(picClassMenu_, ClassSelectorPanel::designedLeft, objEntry);
}

void frmMain::viewCategorySelector(vTodoEntry& objEntry) {
    placePopup(picCategorySelector_, CategorySelectorPanel::designedLeft, objEntry);
    // A list without a category table offers none, not those of the list shown before.
    picCategorySelector_->tree()->clear();
    try {
        CategoryViews::dataFromDOM(context_.categories, picCategorySelector_->tree());
    } catch (const std::exception& error) {
        picCategorySelector_->hide();
        context_.messages.showError(QStringLiteral("File-Format-Error: ") + describe(error));
    }
}

void frmMain::placePopup(QWidget* popup, int left, const vTodoEntry& objEntry) {
    popup->show();
    popup->raise();
    popupEntry_ = const_cast<vTodoEntry*>(&objEntry);
    const int top = BoardLayout::popupTop(objEntry.rowTop(), panelTop_, objEntry.rowHeight(),
                                          toTwips(popup->height()), areaHeight_);
    popup->move(toPixels(left), toPixels(top));
}

void frmMain::chooseClass(int index) {
    picClassMenu_->hide();
    if (popupEntry_) {
        popupEntry_->setClass(TaskClasses::letter(index));
    }
}

void frmMain::chooseCategory(QTreeWidgetItem* node) {
    if (popupEntry_ && node) {
        popupEntry_->setCategoryFromTVNode(*node);
    }
    picCategorySelector_->hide();
}

void frmMain::closePopups() {
    picClassMenu_->hide();
    picCategorySelector_->hide();
    popupEntry_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Loading a list onto the board

void frmMain::loadListFile(const QString& path) {
    const BusyScope busy(busy_);
    listDOM_ = xml::Document();
    try {
        if (!listDOM_->load(path)) {
            context_.messages.showError(QStringLiteral("XML-Read-Error: File ") + path +
                                        QStringLiteral(" not found"));
        }
        const bool built = buildBoardFromDOM();
        listIsChanged_ = false;
        if (built) {
            txtFilePath_->setText(path);
            currentFilePath_ = path;
        } else {
            txtFilePath_->setText(QStringLiteral("Can't read file ") + path);
            currentFilePath_.clear();
        }
        activateControls(built);
        if (filterDialog_) {
            filterDialog_->setDOMObject(listDOM_);
        }
    } catch (const std::exception& error) {
        context_.messages.showError(QStringLiteral("XML-Read-Error: ") + describe(error));
    }
}

bool frmMain::buildBoardFromDOM() {
    const BusyScope busy(busy_);
    setEnabled(false);
    buildRunning_ = true;
    boardCleared_ = false;
    entryRefused_ = false;
    QString failure;
    try {
        if (!listDOM_) {
            throw xml::XmlError(QStringLiteral("No task list is open."));
        }
        walkBoardBuild(*listDOM_, context_.clock, *this);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    buildRunning_ = false;
    if (boardCleared_) {
        // As long as the first row fits into the area, a build shows the board's top.
        if (!entries_.empty() &&
            BoardLayout::rowHeightForLines(1) + BoardLayout::rowGap + BoardLayout::boardBottomMargin <
                areaHeight_) {
            vScroll_->setValue(0);
        }
        layoutBoard();
    }
    for (const std::unique_ptr<EntryRow>& spare : spareRows_) {
        spare->hide();
    }
    ic_->show();
    setEnabled(true);
    if (!failure.isNull()) {
        context_.messages.showError(QStringLiteral("File-Format-Error: ") + failure);
    }
    return failure.isNull();
}

void frmMain::bindDocument(const xml::Document& listDOM) {
    context_.categories.setCategoriesDOMElement(listDOM);
    if (filterDialog_) {
        filterDialog_->setDOMObject(listDOM);
    }
}

void frmMain::clearBoard() {
    // A pop-up must never write through an entry that this build discards.
    closePopups();
    for (const std::unique_ptr<vTodoEntry>& entry : entries_) {
        if (entry->panel()->isAncestorOf(QApplication::focusWidget())) {
            setFocus();
        }
        spareRows_.push_back(entry->releaseRow());
    }
    entries_.clear();
    boardCleared_ = true;
}

std::unique_ptr<EntryRow> frmMain::takeRow() {
    if (spareRows_.empty()) {
        // New rows are made out of sight and shown together once the board is laid out.
        ic_->hide();
        return std::make_unique<EntryRow>(ic_);
    }
    std::unique_ptr<EntryRow> row = std::move(spareRows_.back());
    spareRows_.pop_back();
    return row;
}

void frmMain::showTitle(const xml::Node& titleElement) {
    titleElement_ = titleElement;
    settingTitle_ = true;
    txtListTitle_->setText(titleElement.text());
    settingTitle_ = false;
}

bool frmMain::addEntry() {
    if (entryCount() == maxEntries) {
        entryRefused_ = true;
        layoutBoard();
        ic_->show();
        context_.messages.showError(
            QStringLiteral("Error: Reached max. number of entries. Max number of entries is %1")
                .arg(maxEntries));
        return false;
    }
    entries_.push_back(std::make_unique<vTodoEntry>(context_, *this, takeRow()));
    entries_.back()->load();
    entries_.back()->panel()->show();
    resize_components();
    return true;
}

void frmMain::setTaskDOMElement(const xml::Node& task) {
    entries_.back()->setTaskDOMElement(task);
}

void frmMain::setClass(const QString& classText) {
    entries_.back()->setClass(classText);
}

void frmMain::setCategory(const QString& categoryId) {
    entries_.back()->setCategory(categoryId);
}

void frmMain::setDescription(const QString& text) {
    entries_.back()->setDescription(text);
}

void frmMain::setAsNotChanged() {
    entries_.back()->setAsNotChanged();
}

void frmMain::setHiddenTasksMet(bool hidden) {
    setBold(cmdFilter_, hidden);
    filterSignalPending_ = hidden;
}

void frmMain::showNoTasks() {
    setBold(cmdFilter_, false);
}

// ---------------------------------------------------------------------------------------------
// The list file commands

void frmMain::askSaveFirst() {
    if (!listIsChanged_ || !listDOM_) {
        return;
    }
    if (context_.messages.askYesNo(QStringLiteral("Don't you want to save first?"), QStringLiteral("Save"))) {
        saveList();
    }
}

std::optional<FileDialogResult> frmMain::chooseFile(FileDialogMode mode, const QString& title) {
    FileDialogRequest request;
    request.mode = mode;
    request.initDir = context_.settings.read(fileSection, pathKey, QString());
    request.filter = listFileFilter;
    request.title = title;
    const FileDialogResult chosen = context_.fileDialog.show(request);
    if (chosen.cancelled) {
        return std::nullopt;
    }
    return chosen;
}

void frmMain::rememberFolder(const FileDialogResult& chosen) {
    QString folder = chosen.fileName;
    if (folder.endsWith(chosen.fileTitle)) {
        folder.chop(chosen.fileTitle.size());
    } else {
        folder = QFileInfo(chosen.fileName).absolutePath() + u'/';
    }
    context_.settings.write(fileSection, pathKey, folder);
}

void frmMain::newList() {
    const FocusReturn focus(ic_);
    askSaveFirst();
    const std::optional<FileDialogResult> chosen =
        chooseFile(FileDialogMode::Save, QStringLiteral("New List"));
    if (!chosen) {
        return;
    }
    {
        const BusyScope busy(busy_);
        listDOM_ = createListFile(chosen->fileName, context_.messages);
        loadListFile(chosen->fileName);
    }
    rememberFolder(*chosen);
}

void frmMain::openList() {
    const FocusReturn focus(ic_);
    askSaveFirst();
    const std::optional<FileDialogResult> chosen =
        chooseFile(FileDialogMode::Open, QStringLiteral("Open List"));
    if (!chosen) {
        return;
    }
    loadListFile(chosen->fileName);
    rememberFolder(*chosen);
}

void frmMain::saveList() {
    if (mdFiles::fileExists(currentFilePath_)) {
        // A failed write keeps the list marked as changed.
        if (saveListFile(currentFilePath_)) {
            listIsChanged_ = false;
        }
        return;
    }
    const FocusReturn focus(ic_);
    const std::optional<FileDialogResult> chosen =
        chooseFile(FileDialogMode::Save, QStringLiteral("Save List"));
    if (!chosen) {
        return;
    }
    // Only a written file is read back; after a failed write the list stays as it is.
    if (!saveListFile(chosen->fileName)) {
        return;
    }
    currentFilePath_ = chosen->fileName;
    loadListFile(currentFilePath_);
    rememberFolder(*chosen);
}

bool frmMain::saveListFile(const QString& path) {
    try {
        if (!listDOM_) {
            throw xml::XmlError(QStringLiteral("No task list is open."));
        }
        listDOM_->save(path);
        return true;
    } catch (const std::exception& error) {
        context_.messages.showError(QStringLiteral("XML-Write-Error: ") + describe(error));
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// The dialogs

void frmMain::showFilter() {
    const FocusReturn focus(ic_);
    if (!filterDialog_) {
        filterDialog_ = std::make_unique<frmFilter>(context_, this);
        filterDialog_->setDOMObject(listDOM_);
    }
    filterDialog_->showModal();
    if (filterDialog_ && filterDialog_->isDiscarded()) {
        filterDialog_.reset();
    }
    buildBoardFromDOM();
}

void frmMain::showSort() {
    const FocusReturn focus(ic_);
    if (!sortDialog_) {
        sortDialog_ = std::make_unique<frmSort>(context_, this);
    }
    if (listDOM_) {
        sortDialog_->setDOM(*listDOM_);
    }
    sortDialog_->showModal();
    if (sortDialog_ && sortDialog_->isDiscarded()) {
        sortDialog_.reset();
    }
    buildBoardFromDOM();
}

void frmMain::showCategories() {
    const FocusReturn focus(ic_);
    frmCatagory editor(context_, this);
    editor.showModal();
}

void frmMain::showExport() {
    if (!listDOM_) {
        return;
    }
    const FocusReturn focus(ic_);
    frmExport exporter(context_, this);
    exporter.setDOM(*listDOM_);
    exporter.showModal();
}

void frmMain::showAbout() {
    const FocusReturn focus(ic_);
    frmSplash about(context_, this);
    about.setBackColor(aboutBackground);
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
    mainTimer_->stop();
    wheel_.unhookWheel();
    closePopups();
    entries_.clear();
    spareRows_.clear();
    titleElement_ = xml::Node();
    listDOM_.reset();
    filterDialog_.reset();
    sortDialog_.reset();
}

// ---------------------------------------------------------------------------------------------
// Activation and the housekeeping timer

bool frmMain::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !unloaded_) {
        wheel_.setWheelTarget(vScroll_);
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
    setBold(cmdSaveXML_, listIsChanged_);
    // A removal never runs inside a load or another rebuild; it waits for a later tick.
    if (deletedTaskPending_ && busy_ == 0) {
        removalPass();
    }
}

void frmMain::removalPass() {
    const BusyScope busy(busy_);
    if (listDOM_) {
        Housekeeping::removeFirstDeletedTask(*listDOM_);
    }
    deletedTaskPending_ = false;
    // The board keeps its scroll position across the removal.
    const int position = vScroll_->value();
    buildBoardFromDOM();
    if (vScroll_->isEnabled()) {
        vScroll_->setValue(std::min(position, vScroll_->maximum()));
    }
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

} // namespace vexo
