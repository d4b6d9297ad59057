// What assistive technology is told, through Qt's accessibility interfaces (the AT-SPI test in
// tests/smoke reads the same over the bus): every entry of the board as a named item, whether or
// not its row has widgets, the focused text box named alike, the pop-ups' tiles and the About
// box's close square as buttons.
#include "about/frmSplash.h"
#include "app/frmMain.h"
#include "board/vTodoEntry.h"
#include "platform/Twips.h"
#include "support/BoardFixtures.h"
#include "support/DialogDriver.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace vexo;
using namespace vexo::test;

namespace {

// Shows a board of 41 tasks in a low window, so that some entries have a row with widgets and
// others, such as entry 30, have none. Entry 1 is a finished task with a category; the other 40
// are plain.
class AccessibilityTest : public ::testing::Test {
protected:
    AccessibilityTest() {
        window.show();
        // The height is set before the list is loaded, and it decides how many tasks are in view.
        window.resize(window.width(), toPixels(3000));
        window.loadListFile(
            writeFile(t.path("list.xml"), listXml(taskXml({"E", "id1", "first</BR>lines"}) + shownTasks(40),
                                                  categoryXml("id1", "Home", 0, 0xFFFFFF))));
    }
    // The board is the widget named "con"; its interface is asked for anew on each call.
    QAccessibleInterface* board() const {
        return QAccessible::queryAccessibleInterface(window.findChild<QWidget*>("con"));
    }

    TestContext t;
    AppContext context = t.context();
    // A member only for the sake of its place: members are initialised in order, so the classes
    // file is written after t exists and before the window is built. The constructor body would
    // run too late for that.
    bool classesDatWritten = (writeDefaultClassesDat(t), true);
    frmMain window{context};
};

TEST_F(AccessibilityTest, EveryEntryIsANamedItemOfTheBoardWithOrWithoutItsRow) {
    QAccessibleInterface* list = board();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), "Tasks");
    // The 41 entries and, after them, the two pop-ups.
    ASSERT_EQ(list->childCount(), 41 + 2);
    // The test needs an entry without a row; if all had one, the loop would prove nothing about
    // the others.
    ASSERT_FALSE(window.entry(30).hasRow());
    for (int k = 1; k <= 41; ++k) {
        // Children count from 0 and entries from 1, so entry 30 is child 29. The name in the other
        // list is one lower too, because the first entry is the extra one: k = 2 is "Task 1".
        QAccessibleInterface* item = list->child(k - 1);
        ASSERT_NE(item, nullptr) << k;
        EXPECT_EQ(item->role(), QAccessible::ListItem) << k;
        EXPECT_EQ(item->text(QAccessible::Name),
                  k == 1 ? "first lines, done, category Home"
                         : QString("Task %1, priority A, category Not assigned").arg(k - 1));
        EXPECT_EQ(item->parent(), list) << k;
        EXPECT_EQ(list->indexOfChild(item), k - 1) << k;
        // The row is the item's only child, so an entry without one is a leaf.
        EXPECT_EQ(item->childCount(), window.entry(k).hasRow() ? 1 : 0) << k;
    }
    // Reading names and states must not build widgets, or a screen reader walking the list would
    // create every row.
    EXPECT_FALSE(window.entry(30).hasRow()) << "asking gave the entry a row";
    EXPECT_TRUE(list->child(29)->state().offscreen);
    EXPECT_FALSE(list->child(0)->state().offscreen);
    // The pop-ups follow the entries.
    EXPECT_EQ(list->child(41)->object(), window.findChild<QWidget*>("picClassMenu"));

    // An item with a row leads down to its text box and back up again.
    QAccessibleInterface* first = list->child(0);
    // The chain is item, row, text box. It is checked in both directions, since assistive
    // technology also climbs from the focused box to its list item.
    QAccessibleInterface* row = first->child(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->parent(), first);
    ASSERT_EQ(row->childCount(), 1);
    QAccessibleInterface* box = row->child(0);
    EXPECT_EQ(box->object(), window.entry(1).subjectBox());
    EXPECT_EQ(box->parent(), row);
    EXPECT_EQ(box->text(QAccessible::Name), first->text(QAccessible::Name));
    EXPECT_EQ(box->text(QAccessible::Description), first->text(QAccessible::Description));
    EXPECT_TRUE(box->text(QAccessible::Description).contains("Alt+Down"));

    // The text box's name follows the task as it changes.
    auto* subject = static_cast<QTextEdit*>(window.entry(2).subjectBox());
    // Focus and cursor are set first, so "!" lands at the end of "Task 1". Ctrl+2 then changes the
    // priority from A to B, and both the box and the list item must report the new name.
    subject->setFocus();
    subject->moveCursor(QTextCursor::End);
    QTest::keyClicks(subject, "!");
    QTest::keyClick(subject, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(subject)->text(QAccessible::Name),
              "Task 1!, priority B, category Not assigned");
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), "Task 1!, priority B, category Not assigned");
}

// A screen reader's "focus this" reaches a task out of view and without a row, as Tab would.
TEST_F(AccessibilityTest, FocusingAnItemFocusesItsTaskInView) {
    // A widget gets the keyboard focus only in an active window, so the focus checks below depend
    // on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_FALSE(window.entry(30).hasRow());
    QAccessibleInterface* item = board()->child(29);
    ASSERT_NE(item->actionInterface(), nullptr);
    EXPECT_TRUE(item->state().focusable);
    // Has to build the missing row, scroll it into view and focus its text box, in one action.
    item->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    ASSERT_TRUE(window.entry(30).hasRow());
    EXPECT_EQ(window.focusWidget(), window.entry(30).subjectBox());
    // rowTop is measured inside the panel, which moves as the board scrolls, so the panel's own
    // top is added: a row at 1740 in a panel at -1600 stands at 140 in the area.
    const int top = window.entry(30).rowTop() + window.boardPanelTop();
    EXPECT_GE(top, 0);
    EXPECT_LE(top + window.entry(30).rowHeight(), window.areaHeight());
    // The item fetched before the action is still valid and reports the new state, including the
    // row it has gained.
    EXPECT_FALSE(item->state().offscreen);
    EXPECT_TRUE(item->state().focused);
    EXPECT_EQ(item->childCount(), 1);
}

TEST_F(AccessibilityTest, ARebuildGivesNewItemsForTheNewEntries) {
    // Kept only for the pointer comparison at the end; nothing is called through it after the
    // rebuild.
    QAccessibleInterface* before = board()->child(0);
    window.buildBoardFromDOM();
    EXPECT_EQ(board()->childCount(), 41 + 2);
    QAccessibleInterface* after = board()->child(0);
    ASSERT_NE(after, nullptr);
    // The item stands for the entry object itself and not for a widget, which is why it can exist
    // without a row.
    EXPECT_EQ(after->object(), &window.entry(1));
    EXPECT_EQ(after->text(QAccessible::Name), "first lines, done, category Home");
    EXPECT_NE(before, after);
}

TEST_F(AccessibilityTest, ClassTilesAndTheAboutBoxsCloseSquareAreButtonsThatPress) {
    // The pop-up works for the entry it was opened on, so pressing the DONE tile gives entry 2 the
    // class E.
    window.viewClassSelector(window.entry(2));
    QAccessibleInterface* tile =
        QAccessible::queryAccessibleInterface(window.findChild<QWidget*>("classSelector(4)"));
    EXPECT_EQ(tile->role(), QAccessible::Button);
    EXPECT_EQ(tile->text(QAccessible::Name), "DONE");
    EXPECT_FALSE(tile->text(QAccessible::Description).isEmpty());
    tile->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(window.entry(2).getClass(), "E");

    // The first function opens the box and the second runs while it is open. Pressing Close at the
    // end of the second lets the modal box finish.
    const bool shown = whileModal(
        "frmSplash", [&] { QTest::mouseClick(window.findChild<QWidget*>("cmdAbout"), Qt::LeftButton); },
        [&](QWidget& box) {
            EXPECT_EQ(QAccessible::queryAccessibleInterface(&box)->text(QAccessible::Name), "About VexoTODO");
            QAccessibleInterface* close =
                QAccessible::queryAccessibleInterface(box.findChild<QWidget*>("closePic"));
            EXPECT_EQ(close->role(), QAccessible::Button);
            EXPECT_EQ(close->text(QAccessible::Name), "Close");
            // Their names are not fixed here; they only must not be empty.
            for (const char* name : {"txtCopyright", "txtLicense"}) {
                EXPECT_FALSE(QAccessible::queryAccessibleInterface(box.findChild<QWidget*>(name))
                                 ->text(QAccessible::Name)
                                 .isEmpty())
                    << name;
            }
            close->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        });
    // Fails if the box never opened, in which case none of the checks inside would have run.
    EXPECT_TRUE(shown);
}

} // namespace
