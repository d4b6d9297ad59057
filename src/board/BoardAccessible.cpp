/*
 * Presents the board to assistive technology as a tree: the list, one item per entry, and below an
 * entry that has a row, that row with its text box. The factory, installed with the first
 * BoardArea, makes the interfaces of the list and the rows; itemOf makes those of the entries on
 * demand and leaves them in Qt's cache. Parent and child answers have to agree in both directions,
 * so a row names its entry as parent and not the board panel that holds it as a widget.
 */
#include "board/BoardAccessible.h"

#include "board/EntryRow.h"
#include "board/TaskBoard.h"
#include "board/vTodoEntry.h"
#include "model/BoardLayout.h"
#include "model/TaskSpeech.h"
#include "platform/Twips.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QPointer>
#include <QTextEdit>
#include <QWindow>

namespace vexo {

namespace {

QAccessibleInterface* itemOf(vTodoEntry& entry, BoardArea& area);

// One entry of the board, with or without its row's widgets; the row, while it has one, is its
// only child. Focusing the item focuses the task's text, which gives it its row and brings it
// into view, as Tab would.
class EntryAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    EntryAccessible(vTodoEntry& entry, BoardArea& area) : entry_(&entry), area_(&area) {}

    // The cast matters: with two base classes the action part lies at another address than the
    // object itself, and the void pointer hands on exactly what it is given.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {setFocusAction()}; }
    void doAction(const QString& actionName) override {
        if (actionName == setFocusAction() && entry_) {
            entry_->setFocusA();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // Both pointers turn null when their object is destroyed, so an item still held by a screen
    // reader becomes invalid instead of dangling.
    bool isValid() const override { return entry_ && area_; }
    QObject* object() const override { return entry_; }
    QWindow* window() const override { return area_ ? area_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(area_); }
    // An entry without widgets is a leaf; its child appears and goes with the row.
    int childCount() const override { return entry_ && entry_->hasRow() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && childCount() == 1 ? QAccessible::queryAccessibleInterface(entry_->panel())
                                               : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // The count is checked first, so the panel is asked for only while the entry has a row.
        return childCount() == 1 && child && child->object() == entry_->panel() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* row = child(0);
        return row && row->rect().contains(x, y) ? row : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        QAccessibleInterface* row = child(0);
        return row ? row->focusChild() : nullptr;
    }

    QString text(QAccessible::Text t) const override {
        if (!entry_) {
            return {};
        }
        switch (t) {
        case QAccessible::Name:
            return entry_->spokenName();
        case QAccessible::Description:
            return TaskSpeech::keys();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!area_ || !entry_) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        // Scrolled out of the area is offscreen, which still lets a reader list the item and focus
        // it; invisible is kept for a hidden area or an entry with a negative row top.
        state.offscreen = !area_->rect().intersects(rectInArea());
        state.invisible = !area_->isVisible() || entry_->rowTop() < 0;
        // The subject box belongs to the row, so without a row the entry cannot have the focus.
        if (entry_->hasRow()) {
            state.focused = entry_->subjectBox()->hasFocus();
        }
        return state;
    }
    QRect rect() const override {
        // Accessible rectangles are in screen coordinates, hence the shift by the area's own place
        // on the screen.
        return area_ ? rectInArea().translated(area_->mapToGlobal(QPoint(0, 0))) : QRect();
    }

private:
    // Where the layout put the row, as the board is scrolled, in pixels of the area.
    QRect rectInArea() const {
        // The row's top counts from the panel's top, and the panel moves when the board scrolls:
        // with the panel at -3000 twips and the row at 4500, the item starts 1500 twips below the
        // area's top.
        return QRect(toPixels(BoardLayout::rowLeft), toPixels(area_->board().panelTop() + entry_->rowTop()),
                     toPixels(vTodoEntry::rowWidth), toPixels(entry_->rowHeight()));
    }

    QPointer<vTodoEntry> entry_;
    QPointer<BoardArea> area_;
};

// The board: its entries, then the pop-ups that lie above them.
class BoardAccessible : public QAccessibleWidget {
public:
    explicit BoardAccessible(BoardArea* area) : QAccessibleWidget(area, QAccessible::List) {}

    QString text(QAccessible::Text t) const override {
        // A name set on the widget wins; the fixed one only fills the gap.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return QStringLiteral("Tasks");
        }
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return board().entryCount() + static_cast<int>(popups().size()); }
    QAccessibleInterface* child(int index) const override {
        const int entries = board().entryCount();
        if (index >= 0 && index < entries) {
            // Children count from 0 but entries from 1: child 0 is entry 1.
            return itemOf(board().entry(index + 1), *area());
        }
        const QList<QWidget*> others = popups();
        // With 5 entries, index 5 is the first pop-up and index 6 the second; an index past the
        // last pop-up gives null.
        return index >= entries && index - entries < others.size()
                   ? QAccessible::queryAccessibleInterface(others.at(index - entries))
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || !child->object()) {
            return -1;
        }
        if (const auto* entry = qobject_cast<const vTodoEntry*>(child->object())) {
            // The inverse of child: position 1 becomes index 0, and an entry without a positive
            // position is no child.
            const int position = board().positionOf(*entry);
            return position > 0 ? position - 1 : -1;
        }
        // An object that is not a widget casts to null, which is not in the list, so it ends as -1
        // too.
        const int popup = static_cast<int>(popups().indexOf(qobject_cast<QWidget*>(child->object())));
        return popup >= 0 ? board().entryCount() + popup : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Runs from the last child to the first because the pop-ups come last and lie on top: an
        // open one is found before the entry it covers. Closed pop-ups and entries that are not
        // laid out are passed over as invisible.
        for (int i = childCount() - 1; i >= 0; --i) {
            QAccessibleInterface* candidate = child(i);
            if (candidate && !candidate->state().invisible && candidate->rect().contains(x, y)) {
                return candidate;
            }
        }
        return nullptr;
    }

private:
    BoardArea* area() const { return static_cast<BoardArea*>(widget()); }
    const TaskBoard& board() const { return area()->board(); }
    QList<QWidget*> popups() const {
        QList<QWidget*> others;
        // Direct children only, or the widgets inside the pop-ups would count as well. The board
        // panel is left out because its rows are reached through their entries.
        for (QWidget* child : widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child != board().boardPanel()) {
                others << child;
            }
        }
        return others;
    }
};

// A row's widgets seen through its entry: the text box only, since the class and category
// labels are in the entry's name.
class RowAccessible : public QAccessibleWidget {
public:
    explicit RowAccessible(EntryRow* row) : QAccessibleWidget(row, QAccessible::Grouping) {}

    QAccessibleInterface* parent() const override {
        // The widget path is row, board panel, area, so the area is the grandparent. A row that
        // waits for the next build has no entry and falls back to its parent widget.
        auto* area =
            qobject_cast<BoardArea*>(row()->parentWidget() ? row()->parentWidget()->parentWidget() : nullptr);
        return row()->entry && area ? itemOf(*row()->entry, *area) : QAccessibleWidget::parent();
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(row()->txtSubject) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == row()->txtSubject ? 0 : -1;
    }

private:
    EntryRow* row() const { return static_cast<EntryRow*>(widget()); }
};

// Gives the same interface for an entry each time, so that the list's child and the row's parent
// are one object.
QAccessibleInterface* itemOf(vTodoEntry& entry, BoardArea& area) {
    // Registered once; the cache deletes the interface with its entry.
    if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(&entry)) {
        return known;
    }
    auto* item = new EntryAccessible(entry, area);
    QAccessible::registerAccessibleInterface(item);
    return item;
}

// Qt calls this for objects whose interface it does not have yet. The names from the meta-objects
// include the namespace, so they are compared in that form; null leaves the object to the other
// factories.
QAccessibleInterface* boardAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(BoardArea::staticMetaObject.className())) {
        return new BoardAccessible(static_cast<BoardArea*>(object));
    }
    if (className == QLatin1String(EntryRow::staticMetaObject.className())) {
        return new RowAccessible(static_cast<EntryRow*>(object));
    }
    return nullptr;
}

} // namespace

BoardArea::BoardArea(const TaskBoard& board, QWidget* window) : QWidget(window), board_(board) {
    // The static makes the installation happen once, however many areas are built; the comma
    // expression is there because installFactory returns nothing to initialise it with.
    static const bool factoryInstalled = (QAccessible::installFactory(boardAccessible), true);
    Q_UNUSED(factoryInstalled)
}

void BoardArea::entriesReplaced() {
    // Asking for the event's interface would create it: nothing to tell while no one listens.
    if (!QAccessible::isActive()) {
        return;
    }
    // The event names no child, so it concerns the list as a whole and not a single entry.
    QAccessibleEvent event(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

} // namespace vexo
