/*
 * Builds one entry per shown task on a panel that scrolls inside a fixed area, and keeps rows,
 * scroll bar, pop-ups and focus in step as entries change. A build runs through runBuild: the walk
 * calls back into clearBoard, addEntry and the setters, and the layout waits until the walk ends
 * unless an entry is refused. Layout passes from layoutBoard to updateScrollRange to
 * giveRowsInView, and a moved scroll bar joins that path at onScroll. Geometry is kept in twips
 * and becomes pixels only where a widget is placed. Pop-ups act on the entry in popupEntry_, which
 * has to be cleared before entries are destroyed.
 */
#include "board/TaskBoard.h"

#include "board/BoardAccessible.h"
#include "board/EntryRow.h"
#include "board/Selectors.h"
#include "board/vTodoEntry.h"
#include "categories/CategoryViews.h"
#include "document/TaskIdentity.h"
#include "model/BoardLayout.h"
#include "model/Housekeeping.h"
#include "model/TaskClasses.h"
#include "model/TaskList.h"
#include "platform/BusyScope.h"
#include "platform/Error.h"
#include "platform/MessageBoxService.h"
#include "platform/Twips.h"
#include "widgets/Keys.h"
#include "widgets/WidgetLook.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <utility>

namespace vexo {

namespace {

constexpr int areaWidth = 9555;
// In twips: the bar starts 15 twips inside the area's right edge (9540 against 9555), so the two
// overlap slightly.
constexpr int scrollLeft = 9540, scrollWidth = 435;
constexpr std::int32_t boardBackground = 0x00FFE0E0;
const QString formatErrorPrefix = QStringLiteral("File-Format-Error: ");

} // namespace

// The board keeps references to all it is given, and categories_ refers into the list, so these
// objects must outlive it. The controls have to exist before the connections, which use their
// pointers.
TaskBoard::TaskBoard(QWidget& window, TaskList& list, const Clock& clock, MessageBoxService& messages,
                     const TaskClasses& classes)
    : window_(window), list_(list), clock_(clock), messages_(messages), categories_(list.categories()) {
    createControls(window, classes);
    connect(vScroll_, &QScrollBar::valueChanged, this, &TaskBoard::onScroll);
    connect(picClassMenu_, &ClassSelectorPanel::classChosen, this, &TaskBoard::chooseClass);
    connect(picCategorySelector_, &CategorySelectorPanel::categoryChosen, this, &TaskBoard::chooseCategory);
    connect(picClassMenu_, &ClassSelectorPanel::closeRequested, this, &TaskBoard::closeClassSelector);
    connect(picCategorySelector_, &CategorySelectorPanel::closeRequested, this,
            &TaskBoard::closeCategorySelector);
}

// Entries hold the board as their host, so they go while it is still whole. The rows were made on
// ic_, which belongs to the window, so the board has to be destroyed while those widgets still
// exist.
TaskBoard::~TaskBoard() {
    popupEntry_ = nullptr;
    entries_.clear();
    spareRows_.clear();
    measuringRow_.reset();
}

// The pop-ups are children of con_ and not of ic_: they are placed relative to the visible area
// and do not move with the scrolled panel.
void TaskBoard::createControls(QWidget& window, const TaskClasses& classes) {
    con_ = new BoardArea(*this, &window);
    con_->setObjectName(QStringLiteral("con"));
    ic_ = new QWidget(con_);
    ic_->setObjectName(QStringLiteral("ic"));
    ic_->setAutoFillBackground(true);
    setRoleColor(*ic_, QPalette::Window, boardBackground);
    picClassMenu_ = new ClassSelectorPanel(classes, con_);
    picCategorySelector_ = new CategorySelectorPanel(con_);

    vScroll_ = new QScrollBar(Qt::Vertical, &window);
    vScroll_->setObjectName(QStringLiteral("vScroll"));
    vScroll_->setRange(0, 200);
    vScroll_->setPageStep(10);
    vScroll_->setSingleStep(1);
    // The enabled state doubles as the record that the rows do not fit the area; the scrolling
    // methods test it before they move anything.
    vScroll_->setEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// The layout

void TaskBoard::resize_components() {
    if (buildRunning_) {
        return;
    }
    layoutBoard();
}

// Works in two passes, because the top of a row depends on the heights of the rows above it: first
// every entry settles its height, then all are placed.
void TaskBoard::layoutBoard() {
    std::vector<int> heights;
    heights.reserve(entries_.size());
    for (const std::unique_ptr<vTodoEntry>& entry : entries_) {
        entry->autoResize();
        heights.push_back(entry->rowHeight());
    }
    const std::vector<int> tops = BoardLayout::stackRows(heights);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        entries_[i]->placeRow(BoardLayout::rowLeft, tops[i]);
    }
    updateScrollRange();
}

// The last entry's top and height stand for the extent of the whole board, so the entries must
// already be placed. An empty board counts as 0 for both.
void TaskBoard::updateScrollRange() {
    const BoardLayout::ScrollState current{panelTop_, panelHeight_, vScroll_->isEnabled(), vScroll_->value(),
                                           vScroll_->maximum()};
    const int lastTop = entries_.empty() ? 0 : entries_.back()->rowTop();
    const int lastHeight = entries_.empty() ? 0 : entries_.back()->rowHeight();
    const BoardLayout::ScrollState next =
        BoardLayout::updateScrollRange(entryCount(), lastTop, lastHeight, areaHeight_, current);
    // Stored before the bar is touched, because a changed value runs onScroll at once, and that
    // computes with panelHeight_.
    panelHeight_ = next.panelHeight;
    ic_->resize(ic_->width(), toPixels(panelHeight_));
    if (!next.enabled) {
        panelTop_ = next.panelTop;
        ic_->move(0, toPixels(panelTop_));
        vScroll_->setEnabled(false);
        vScroll_->setValue(next.value);
    } else {
        // If the new maximum lies below the current value, Qt lowers the value and emits
        // valueChanged, so onScroll moves the panel along. With an unchanged value the panel stays
        // where it is.
        vScroll_->setMaximum(next.maximum);
        vScroll_->setEnabled(true);
    }
    giveRowsInView();
}

void TaskBoard::onScroll(int value) {
    panelTop_ = BoardLayout::panelTopForValue(panelHeight_, areaHeight_, value, vScroll_->maximum());
    ic_->move(0, toPixels(panelTop_));
    giveRowsInView();
}

// Gives rows but takes none back: an entry that scrolls out of view keeps its row until clearBoard
// releases it.
void TaskBoard::giveRowsInView() {
    const int viewTop = -panelTop_;
    const int viewBottom = viewTop + areaHeight_;
    bool given = false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        vTodoEntry& entry = *entries_[i];
        // Entries of a running build that were not laid out yet have no place to show a row.
        if (entry.hasRow() || entry.rowTop() < 0) {
            continue;
        }
        const bool atAnEnd = i == 0 || i + 1 == entries_.size();
        // A row that shows only in part counts as in view. With panelTop_ at -3000 and an area
        // height of 6000 the view is 3000 to 9000: a row at 2800 with height 300 ends at 3100 and
        // is in, one starting at 9000 is out.
        const bool inView = entry.rowTop() < viewBottom && entry.rowTop() + entry.rowHeight() > viewTop;
        if (atAnEnd || inView) {
            giveRowSilently(entry);
            given = true;
        }
    }
    if (given) {
        orderTabs();
    }
}

// Leaves the focus chain alone, so that giveRowsInView can hand out several rows and order the
// chain once. The caller must call orderTabs afterwards.
void TaskBoard::giveRowSilently(vTodoEntry& objEntry) {
    objEntry.attachRow(takeRow());
    objEntry.panel()->show();
}

void TaskBoard::placeArea(int areaHeight) {
    areaHeight_ = areaHeight;
    con_->setGeometry(twipsRect(0, areaTop, areaWidth, areaHeight_));
    vScroll_->setGeometry(twipsRect(scrollLeft, areaTop, scrollWidth, areaHeight_));
    // The same value shows the board at the place the new area height gives it.
    updateScrollRange();
    // Setting the bar to the value it already has emits no signal, so the handler is called
    // directly.
    if (vScroll_->isEnabled()) {
        onScroll(vScroll_->value());
    }
}

// Takes its width from con_, so placeArea has to run first. Later layouts change only the panel's
// height and keep this width.
void TaskBoard::fitPanelToArea() {
    ic_->setGeometry(0, 0, con_->width(), toPixels(panelHeight_));
}

bool TaskBoard::holds(const QWidget* widget) const {
    return con_->isAncestorOf(widget);
}

void TaskBoard::scrollToBottom() {
    // A board that fits its area stays where the layout put it: the disabled bar does not move.
    if (vScroll_->isEnabled()) {
        vScroll_->setValue(vScroll_->maximum());
    }
}

// A value beyond the new range ends at its bottom: 180 with a new maximum of 150 gives 150. A
// board that now fits its area ignores the old value.
void TaskBoard::restoreScrollValue(int value) {
    if (vScroll_->isEnabled()) {
        vScroll_->setValue(std::min(value, vScroll_->maximum()));
    }
}

void TaskBoard::focusNewestEntry() {
    // A refused entry leaves the newest position bound to another task: nothing to focus.
    if (!entryRefused_ && !entries_.empty()) {
        entries_.back()->setFocusA();
    }
}

// ---------------------------------------------------------------------------------------------
// The pop-ups

void TaskBoard::viewClassSelector(vTodoEntry& objEntry) {
    placePopup(picClassMenu_, ClassSelectorPanel::designedLeft, objEntry);
}

void TaskBoard::viewCategorySelector(vTodoEntry& objEntry) {
    placePopup(picCategorySelector_, CategorySelectorPanel::designedLeft, objEntry);
    // A list without a category table offers none, not those of the list shown before.
    picCategorySelector_->tree()->clear();
    const std::optional<QString> failure =
        failureOf([&] { CategoryViews::dataFromDOM(categories_, picCategorySelector_->tree()); });
    // The pop-up is already on the screen when its tree is filled, so a failure has to hide it
    // again. focusCategorySelector then finds it not visible and leaves the focus alone.
    if (failure) {
        picCategorySelector_->hide();
        messages_.showError(formatErrorPrefix + *failure);
    }
}

void TaskBoard::placePopup(QWidget* popup, int left, vTodoEntry& objEntry) {
    popup->show();
    popup->raise();
    // Both pop-ups share this pointer, so a choice goes to the entry for which a pop-up was opened
    // last.
    popupEntry_ = &objEntry;
    const int top = BoardLayout::popupTop(objEntry.rowTop(), panelTop_, objEntry.rowHeight(),
                                          toTwips(popup->height()), areaHeight_);
    popup->move(toPixels(left), toPixels(top));
}

void TaskBoard::chooseClass(int index) {
    hidePopup(picClassMenu_);
    // Hiding a pop-up does not clear popupEntry_, so it is still usable here. It is null before
    // the first pop-up opens and after closePopups.
    if (popupEntry_) {
        popupEntry_->setClass(TaskClasses::letter(index));
    }
}

void TaskBoard::chooseCategory(QTreeWidgetItem* node) {
    if (popupEntry_ && node) {
        popupEntry_->setCategoryFromTVNode(*node);
    }
    hidePopup(picCategorySelector_);
}

void TaskBoard::hidePopup(QWidget* popup) {
    if (popupEntry_ && popup->isAncestorOf(window_.focusWidget())) {
        popupEntry_->setFocusA();
    }
    popup->hide();
}

void TaskBoard::closeClassSelector() {
    hidePopup(picClassMenu_);
}

void TaskBoard::closeCategorySelector() {
    hidePopup(picCategorySelector_);
}

void TaskBoard::focusClassSelector(vTodoEntry& objEntry) {
    viewClassSelector(objEntry);
    const QString classText = objEntry.getClass();
    const int index = classText.isEmpty() ? 0 : TaskClasses::classIndex(classText);
    // An entry without a class, or with one whose index is outside 0 to count - 1, starts on the
    // first tile.
    picClassMenu_->focusTile(index >= 0 && index < TaskClasses::count ? index : 0);
}

void TaskBoard::focusCategorySelector(vTodoEntry& objEntry) {
    viewCategorySelector(objEntry);
    QTreeWidget* tree = picCategorySelector_->tree();
    if (!picCategorySelector_->isVisible() || tree->topLevelItemCount() == 0) {
        return;
    }
    // The first node is the fallback when the entry's category is not found. Only top-level nodes
    // are compared, and if several match, the last one wins.
    QTreeWidgetItem* current = tree->topLevelItem(0);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (CategoryViews::categoryOf(tree->topLevelItem(i)).id == objEntry.getCategoryID()) {
            current = tree->topLevelItem(i);
        }
    }
    tree->setCurrentItem(current);
    tree->setFocus(Qt::OtherFocusReason);
}

void TaskBoard::chooseClassByKey(vTodoEntry& objEntry, int index) {
    // As the mouse does it: the pop-up opens for the entry and the tile is chosen.
    viewClassSelector(objEntry);
    // chooseClass takes its entry from popupEntry_, which the call above has just set, and hides
    // the pop-up again.
    chooseClass(index);
}

// Does nothing during a build, on a board that fits its area, or for an entry not laid out yet.
// Otherwise it moves the bar and not the panel, so that onScroll keeps panelTop_ right and gives
// rows to what comes into view.
void TaskBoard::entryFocused(vTodoEntry& objEntry) {
    if (buildRunning_ || !vScroll_->isEnabled() || objEntry.rowTop() < 0) {
        return;
    }
    vScroll_->setValue(BoardLayout::valueShowingRow(objEntry.rowTop(), objEntry.rowHeight(), panelHeight_,
                                                    areaHeight_, vScroll_->value(), vScroll_->maximum()));
}

// Unlike hidePopup, this does not hand the focus back to the entry, since clearBoard and
// discardEntries call it just before they destroy the entries.
void TaskBoard::closePopups() {
    picClassMenu_->hide();
    picCategorySelector_->hide();
    popupEntry_ = nullptr;
}

// Drops the spare rows too, where clearBoard keeps them for the next build. Nothing is laid out
// again here.
void TaskBoard::discardEntries() {
    closePopups();
    entries_.clear();
    spareRows_.clear();
}

// ---------------------------------------------------------------------------------------------
// The entries' reports

void TaskBoard::listChanged() {
    list_.markChanged();
}

// Only sets a flag: the removal rebuilds the board and so destroys the entry that is making this
// report. removeDeletedTaskWhenFree does the work later.
void TaskBoard::noteDeletedTaskAvailable() {
    deletedTaskPending_ = true;
}

bool TaskBoard::Form_KeyDown(int keyCode, int shift) {
    if (!keys::isSave(keyCode, shift)) {
        return false;
    }
    Q_EMIT saveKeyPressed();
    return true;
}

void TaskBoard::focusWindow() {
    window_.setFocus();
}

void TaskBoard::giveRow(vTodoEntry& objEntry) {
    giveRowSilently(objEntry);
    orderTabs();
}

// An entry out of view may have no row and is then missing from the focus chain, so Tab would skip
// it. The neighbour gets its row here, before the focus moves.
void TaskBoard::tabbingFrom(vTodoEntry& objEntry, bool forward) {
    const auto at =
        std::find_if(entries_.cbegin(), entries_.cend(),
                     [&](const std::unique_ptr<vTodoEntry>& entry) { return entry.get() == &objEntry; });
    // The test for an unknown entry comes first, because stepping on from cend() is not allowed.
    // At either end of the board there is no neighbour to prepare.
    if (at == entries_.cend() || (forward ? at + 1 == entries_.cend() : at == entries_.cbegin())) {
        return;
    }
    vTodoEntry& neighbour = **(forward ? at + 1 : at - 1);
    if (!neighbour.hasRow()) {
        giveRow(neighbour);
    }
}

// One hidden row, made at the first request, serves every caller. It belongs to neither entries_
// nor spareRows_, so builds and discardEntries leave it alone.
QTextEdit& TaskBoard::measuringBox() {
    if (!measuringRow_) {
        measuringRow_ = std::make_unique<EntryRow>(ic_);
        measuringRow_->hide();
    }
    return *measuringRow_->txtSubject;
}

// ---------------------------------------------------------------------------------------------
// The board build

bool TaskBoard::build(const std::optional<xml::Document>& listDOM) {
    // If the walk throws, the assignment below is never reached and the count stays unknown, which
    // sends the next rebuild through a full build.
    hiddenTasks_.reset();
    return runBuild(listDOM, [&](const xml::Document& document) {
        hiddenTasks_ = walkBoardBuild(document, clock_, *this);
    });
}

bool TaskBoard::rebuild(const std::optional<xml::Document>& listDOM) {
    if (!hiddenTasks_) {
        return build(listDOM);
    }
    const std::size_t hiddenTasks = *hiddenTasks_;
    // A failure leaves the count to the next full walk, which reports it again.
    hiddenTasks_.reset();
    return runBuild(listDOM, [&](const xml::Document& document) {
        walkShownTasks(document, hiddenTasks, *this);
        hiddenTasks_ = hiddenTasks;
    });
}

void TaskBoard::hiddenTaskRemoved() {
    // The count is unsigned, so taking one from 0 would wrap to a huge number. An unknown count
    // stays unknown.
    if (hiddenTasks_ && *hiddenTasks_ > 0) {
        --*hiddenTasks_;
    }
}

bool TaskBoard::rebuildKeepingView() {
    const int position = vScroll_->value();
    QString focusedTask;
    int caret = 0;
    for (const std::unique_ptr<vTodoEntry>& objEntry : entries_) {
        if (objEntry->hasRow() && objEntry->subjectBox()->hasFocus()) {
            // The task is remembered by its identity attribute and not by its position, which the
            // rebuild may change. A task without the attribute gives an empty string, and the
            // search after the build is skipped.
            focusedTask = objEntry->taskElement().attribute(TaskIdentity::attribute).value_or(QString());
            caret = static_cast<QTextEdit*>(objEntry->subjectBox())->textCursor().position();
        }
    }
    bool built = false;
    {
        // While the list is held, removeDeletedTaskWhenFree does nothing, even if events are
        // processed inside the build. The hold ends with this block.
        const TaskList::Hold hold(list_);
        built = build(list_.document());
    }
    restoreScrollValue(position);
    for (const std::unique_ptr<vTodoEntry>& objEntry : entries_) {
        if (focusedTask.isEmpty()) {
            break;
        }
        if (objEntry->taskElement().attribute(TaskIdentity::attribute) == focusedTask) {
            // Comes before the subject box is used, since an entry out of view may have no row
            // until it is reached.
            objEntry->setFocusA();
            auto* subject = static_cast<QTextEdit*>(objEntry->subjectBox());
            QTextCursor cursor = subject->textCursor();
            // The text may be shorter than before: a caret at 40 in a text of 25 characters goes
            // to 25. Qt does not move a cursor to a position beyond the end.
            cursor.setPosition(std::min(caret, static_cast<int>(subject->toPlainText().size())));
            subject->setTextCursor(cursor);
            break;
        }
    }
    return built;
}

// If the list is held or a build is running, the flag stays set and a later tick tries again.
void TaskBoard::removeDeletedTaskWhenFree() {
    if (deletedTaskPending_ && !list_.isHeld() && !isBusy()) {
        removeDeletedTask();
    }
}

void TaskBoard::removeDeletedTask() {
    const TaskList::Hold hold(list_);
    bool removedHidden = false;
    // The hidden count has to be corrected before the rebuild below, which passes it to the walk
    // in place of counting anew.
    if (list_.document() && Housekeeping::removeFirstDeletedTask(*list_.document(), &removedHidden) &&
        removedHidden) {
        hiddenTaskRemoved();
    }
    // Cleared before the rebuild, so that a report made while the entries are being filled is kept
    // for the next tick.
    deletedTaskPending_ = false;
    // The board keeps its scroll position across the removal.
    const int position = vScroll_->value();
    rebuild(list_.document());
    restoreScrollValue(position);
}

// The frame that build and rebuild share; they differ only in the walk they pass. It saves the
// focus, locks the window, runs the walk, lays the board out once, then unlocks and restores the
// focus.
bool TaskBoard::runBuild(const std::optional<xml::Document>& listDOM,
                         const std::function<void(const xml::Document&)>& walk) {
    const BusyScope busy(busy_);
    // Taken before the window is disabled, which takes the focus away.
    focusedPosition_ = focusedEntryPosition();
    window_.setEnabled(false);
    buildRunning_ = true;
    boardCleared_ = false;
    entryRefused_ = false;
    // An exception from the walk ends here as a text, so the steps below still run and the window
    // does not stay disabled.
    const std::optional<QString> failure = failureOf([&] {
        if (!listDOM) {
            throw xml::XmlError(QStringLiteral("No task list is open."));
        }
        walk(*listDOM);
    });
    buildRunning_ = false;
    buildCategoryLooks_.clear();
    // If the walk failed before it cleared the board, the old entries are still there and laid
    // out, so they are left as they are.
    if (boardCleared_) {
        // As long as the first row fits into the area, a build shows the board's top.
        if (!entries_.empty() &&
            BoardLayout::rowHeightForLines(1) + BoardLayout::rowGap + BoardLayout::boardBottomMargin <
                areaHeight_) {
            // Done before the layout, which then gives rows to the entries at the top and not to
            // those at the old scroll position.
            vScroll_->setValue(0);
        }
        layoutBoard();
    }
    // A disabled window's children cannot take the focus, and vScroll_ reads as disabled along
    // with it, so this has to come before setFocusA and the scrolling it may cause.
    window_.setEnabled(true);
    // The keyboard stays where it was on the board: the entry now in that place, or the last.
    if (boardCleared_ && focusedPosition_ > 0 && !entries_.empty()) {
        // With the focus on entry 7 before and only 5 entries now, entry 5 gets it.
        entry(std::min(focusedPosition_, entryCount())).setFocusA();
    }
    focusedPosition_ = 0;
    con_->entriesReplaced();
    // Comes last, when the board is laid out and usable again. busy_ is held until the return, so
    // the housekeeping waits while the message is open.
    if (failure) {
        messages_.showError(formatErrorPrefix + *failure);
    }
    return !failure;
}

int TaskBoard::positionOf(const vTodoEntry& objEntry) const {
    const auto at =
        std::find_if(entries_.cbegin(), entries_.cend(),
                     [&](const std::unique_ptr<vTodoEntry>& entry) { return entry.get() == &objEntry; });
    return at == entries_.cend() ? 0 : static_cast<int>(at - entries_.cbegin()) + 1;
}

int TaskBoard::focusedEntryPosition() const {
    const QWidget* focused = window_.focusWidget();
    if (!ic_->isAncestorOf(focused)) {
        return 0;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i]->hasRow() && entries_[i]->subjectBox() == focused) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

void TaskBoard::orderTabs() {
    // Rows are reused from build to build and given as entries come into view, so their places
    // in the focus chain follow neither: Tab goes from the window's controls down the entries
    // that have rows, in board order.
    QWidget* previous = vScroll_;
    // With rows on entries 1, 2 and 9, the chain becomes vScroll_, 1, 2, 9.
    for (const std::unique_ptr<vTodoEntry>& entry : entries_) {
        if (!entry->hasRow()) {
            continue;
        }
        QWidget* subject = entry->subjectBox();
        QWidget::setTabOrder(previous, subject);
        previous = subject;
    }
}

void TaskBoard::clearBoard() {
    // A pop-up must never write through an entry that this build discards.
    closePopups();
    // The window's own focus, also while another window is active: a reused row must never keep it.
    if (ic_->isAncestorOf(window_.focusWidget())) {
        window_.setFocus();
    }
    // Rows have to be taken out before entries_ is cleared, or they could not be reused. They are
    // hidden because they remain on the panel without an entry.
    for (const std::unique_ptr<vTodoEntry>& entry : entries_) {
        if (std::unique_ptr<EntryRow> row = entry->releaseRow()) {
            row->hide();
            spareRows_.push_back(std::move(row));
        }
    }
    entries_.clear();
    boardCleared_ = true;
}

std::unique_ptr<EntryRow> TaskBoard::takeRow() {
    if (spareRows_.empty()) {
        return std::make_unique<EntryRow>(ic_);
    }
    std::unique_ptr<EntryRow> row = std::move(spareRows_.back());
    spareRows_.pop_back();
    return row;
}

void TaskBoard::showTitle(const xml::Node& titleElement) {
    Q_EMIT titleMet(titleElement);
}

void TaskBoard::showEntryLimit() {
    messages_.showError(
        QStringLiteral("Error: Reached max. number of entries. Max number of entries is %1").arg(maxEntries));
}

// After false there is no entry for the task, and the walk must not call the setters for it: they
// would write into the last entry, which belongs to another task.
bool TaskBoard::addEntry() {
    if (isFull()) {
        entryRefused_ = true;
        // Called directly, since resize_components does nothing during a build. The board is then
        // in place behind the message box.
        layoutBoard();
        // Once per list: on a large list every sort, filter and removal would stop on it.
        if (!std::exchange(limitShown_, true)) {
            showEntryLimit();
        }
        return false;
    }
    entries_.push_back(std::make_unique<vTodoEntry>(categories_, messages_, *this));
    entries_.back()->load();
    resize_components();
    return true;
}

// This and the setters below act on the entry added last, so addEntry must have returned true
// first; on an empty board back() is undefined.
void TaskBoard::setTaskDOMElement(const xml::Node& task) {
    entries_.back()->setTaskDOMElement(task);
}

void TaskBoard::setClass(const QString& classText) {
    entries_.back()->setClass(classText);
}

void TaskBoard::setCategory(const QString& categoryId) {
    // Each category is looked up once per build: 200 entries in 4 categories cost 4 look-ups.
    // runBuild empties the cache after the walk, so a later build sees changed categories.
    auto look = buildCategoryLooks_.constFind(categoryId);
    if (look == buildCategoryLooks_.cend()) {
        look = buildCategoryLooks_.insert(categoryId, categories_.getParamByCategoryID(categoryId));
    }
    entries_.back()->setCategory(categoryId, *look);
}

void TaskBoard::setDescription(const QString& text) {
    entries_.back()->setDescription(text);
}

void TaskBoard::setAsNotChanged() {
    entries_.back()->setAsNotChanged();
}

void TaskBoard::setHiddenTasksMet(bool hidden) {
    Q_EMIT hiddenTasksMet(hidden);
}

void TaskBoard::showNoTasks() {
    Q_EMIT noTasksMet();
}

} // namespace vexo
