/*
 * Drives a real main window with written list files, mouse, key and wheel events, and checks the
 * board that results: row layout, scrolling, the class and category pop-ups, the timer's work and
 * the wheel. Each test loads a list through open, acts on widgets found by object name, and reads
 * the outcome from the entries, the scroll bar or the serialized document. Positions are in twips,
 * counted down the board panel, and turn into pixels only for widget geometry. Tests that need an
 * overflowing board shrink the window before loading. Timer work is run by calling onMainTimerTick
 * directly, so ticks can be counted.
 */
#include "app/frmMain.h"
#include "board/vTodoEntry.h"
#include "platform/Twips.h"
#include "support/BoardFixtures.h"
#include "widgets/Colors.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace vexo;
using namespace vexo::test;

namespace {

// Every test gets its own window, made from the members at the end of the class in the order they
// are declared there.
class BoardWindowTest : public ::testing::Test {
protected:
    // The window has to be shown, since many tests ask whether widgets inside it are visible.
    BoardWindowTest() { window.show(); }

    // Writes the same list.xml each time, so a second call in a test replaces the file and
    // rebuilds the board in the same window.
    void open(const QByteArray& tasks, const QByteArray& categories = {}) {
        window.loadListFile(writeFile(test.path("list.xml"), listXml(tasks, categories)));
    }
    // The smallest window: an area of 5500 - 1080 - 550 = 3870 twips.
    void shrink() {
        // The height asked for lies below the smallest one allowed, so the window stops at its
        // minimum. The new size may arrive later through the event loop, hence the wait.
        window.resize(window.width(), toPixels(3000));
        ASSERT_TRUE(QTest::qWaitFor([this] { return window.areaHeight() == 3870; }));
    }
    QWidget* widget(const QString& name) const { return window.findChild<QWidget*>(name); }
    QScrollBar* bar() const { return window.findChild<QScrollBar*>("vScroll"); }
    QLabel* label(int k, const char* name) const { return window.entry(k).panel()->findChild<QLabel*>(name); }
    QTextEdit* subject(int k) const { return window.entry(k).panel()->findChild<QTextEdit*>("txtSubject"); }
    // The rotation is in eighths of a degree, 120 for one notch of a usual wheel; negative values
    // scroll down. The event is delivered before the call returns.
    void wheel(QWidget* target, int rotation) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, rotation), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }
    // The event is sent by hand, so the tests do not depend on the desktop really giving the
    // window the focus.
    void activate() {
        QEvent event(QEvent::WindowActivate);
        QApplication::sendEvent(&window, &event);
    }
    void deactivate() {
        QEvent event(QEvent::WindowDeactivate);
        QApplication::sendEvent(&window, &event);
    }
    QColor filterColor() const { return widget("cmdFilter")->palette().color(QPalette::Button); }
    bool saveIsBold() const { return widget("cmdSaveXML")->font().bold(); }

    TestContext test;
    AppContext context = test.context();
    // The comma expression exists for its side effect: members are initialized in declaration
    // order, so the class file is written after test exists and before window is constructed.
    bool classesDatWritten = (writeDefaultClassesDat(test), true);
    frmMain window{context};
};

TEST_F(BoardWindowTest, RowsOfOneAndTwoLinesStack) {
    open(taskXml({"A", "id0", "one"}) + taskXml({"A", "id0", "one</BR>two"}));
    // Rows start at 100 and are 100 apart: 100 + 450 + 100 = 650 for the second. A second line
    // adds 300 to the height, and the panel ends 200 below the last row: 650 + 750 + 200 = 1600.
    EXPECT_EQ(window.entry(1).rowTop(), 100);
    EXPECT_EQ(window.entry(1).rowHeight(), 450);
    EXPECT_EQ(window.entry(2).rowTop(), 650);
    EXPECT_EQ(window.entry(2).rowHeight(), 750);
    EXPECT_EQ(window.boardPanelHeight(), 1600);
    // The width is given in pixels while the other three values are converted from twips.
    EXPECT_EQ(window.entry(2).panel()->geometry(), QRect(toPixels(100), toPixels(650), 612, toPixels(750)));
    EXPECT_FALSE(bar()->isEnabled());
    EXPECT_EQ(bar()->value(), 0);
}

TEST_F(BoardWindowTest, RowsOfTheLastBuildStartAfreshInTheNext) {
    open(taskXml({"E", "id1", "done</BR>twice"}) + shownTasks(2), categoryXml("id1", "Home", 0xFF, 0xFF00));
    // Makes sure the first list really left a tick behind; without it the check after the second
    // load would prove nothing.
    ASSERT_TRUE(label(1, "pbCheck")->isVisible());
    subject(1)->setFocus();
    open(taskXml({"B", "id0", "fresh"}));
    ASSERT_EQ(window.entryCount(), 1);
    EXPECT_FALSE(label(1, "pbCheck")->isVisible());
    EXPECT_EQ(label(1, "lblClass")->text(), "B");
    EXPECT_EQ(label(1, "lblCategory")->text(), "Not assigned");
    EXPECT_EQ(label(1, "lblCategory")->palette().color(QPalette::Window), toQColor(0x00C80000));
    EXPECT_EQ(window.entry(1).getDescription(), "fresh");
    EXPECT_EQ(window.entry(1).rowHeight(), 450);
    EXPECT_FALSE(window.entry(1).isChanged());
    // Filling the row must not leave an undo step, or the user could undo back into the text of
    // the former list.
    EXPECT_FALSE(subject(1)->document()->isUndoAvailable());
    int shownRows = 0;
    // Rows kept from the larger first list may still be children of the board, so only the visible
    // ones are counted.
    for (const QWidget* row : widget("ic")->findChildren<QWidget*>("pb", Qt::FindDirectChildrenOnly)) {
        shownRows += row->isVisible() ? 1 : 0;
    }
    EXPECT_EQ(shownRows, 1);
}

TEST_F(BoardWindowTest, EnterInOneRowMovesTheRowsBelow) {
    open(shownTasks(3));
    subject(1)->setFocus();
    // The caret goes to the end so that the break lands behind the text and not inside it.
    subject(1)->moveCursor(QTextCursor::End);
    QTest::keyClick(subject(1), Qt::Key_Return);
    EXPECT_EQ(window.entry(1).rowHeight(), 750);
    // The extra line adds 300 to row 1, which moves row 2 from 650 to 950 and row 3 from 1200 to
    // 1500.
    EXPECT_EQ(window.entry(2).rowTop(), 950);
    EXPECT_EQ(window.entry(3).rowTop(), 1500);
    // A line break is stored as the characters </BR>, which the serializer escapes.
    EXPECT_TRUE(window.listDOM()->serialize().contains("<Description>Task 1&lt;/BR&gt;</Description>"));
}

TEST_F(BoardWindowTest, EightOverflowingEntriesScrollToTheBottomOfTheBoard) {
    shrink();
    open(shownTasks(8));
    ASSERT_TRUE(bar()->isEnabled());
    EXPECT_EQ(bar()->maximum(), 5);
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_EQ(window.boardPanelTop(), 0);
    bar()->setValue(5);
    // The eighth row starts at 100 + 7 * 550 = 3950, so the panel is 3950 + 450 + 200 = 4600 high.
    // In an area of 3870 the last scroll step puts its top at -730.
    EXPECT_EQ(window.boardPanelTop() + window.boardPanelHeight(), window.areaHeight());
    EXPECT_EQ(window.boardPanelHeight(), window.entry(8).rowTop() + 450 + 200);
}

// A long board gives rows to the entries in the area and to its two ends; the others get theirs
// as they come into view, at the places and heights the layout gave them.
TEST_F(BoardWindowTest, EntriesGetTheirRowsAsTheyComeIntoView) {
    shrink();
    QByteArray tasks;
    for (int i = 1; i <= 60; ++i) {
        // Every third task has two lines, so the place of a row cannot be had by multiplying one
        // row height.
        tasks += taskXml(
            {"A", "id0", i % 3 == 0 ? QString("two</BR>lines %1").arg(i) : QString("task %1").arg(i)});
    }
    open(tasks);
    ASSERT_EQ(window.entryCount(), 60);
    const int panelHeight = window.boardPanelHeight();
    // Run after the load, the scroll and the resize. It checks that entries in view have a visible
    // row at the laid-out place, that some entry still has none, and that the panel's height did
    // not change.
    auto expectRowsInView = [&](const char* when) {
        int rows = 0;
        for (int k = 1; k <= window.entryCount(); ++k) {
            vTodoEntry& entry = window.entry(k);
            // The panel's top is negative once scrolled, so the sum is the entry's place within
            // the area; any overlap with the area counts as in view.
            const int top = entry.rowTop() + window.boardPanelTop();
            const bool inView = top < window.areaHeight() && top + entry.rowHeight() > 0;
            rows += entry.hasRow() ? 1 : 0;
            // The first and last entries keep a row wherever the board is scrolled, which gives
            // Tab and Shift+Tab a place to enter.
            if (inView || k == 1 || k == window.entryCount()) {
                ASSERT_TRUE(entry.hasRow()) << when << ": entry " << k;
                EXPECT_TRUE(entry.panel()->isVisible()) << when << ": entry " << k;
                EXPECT_EQ(entry.panel()->geometry(),
                          QRect(toPixels(100), toPixels(entry.rowTop()), 612, toPixels(entry.rowHeight())))
                    << when << ": entry " << k;
            }
        }
        EXPECT_LT(rows, window.entryCount()) << when;
        EXPECT_EQ(window.boardPanelHeight(), panelHeight) << when;
    };
    expectRowsInView("opened");
    // Before entry 30 stand 20 rows of one line and 9 of two, so it starts at 100 + 20 * 550 + 9 *
    // 850 = 18750, far below the area.
    EXPECT_FALSE(window.entry(30).hasRow());
    bar()->setValue(bar()->maximum() / 2);
    expectRowsInView("scrolled half-way");
    EXPECT_TRUE(window.entry(30).hasRow());
    window.resize(window.width(), toPixels(6000));
    // Growing the window brings more entries into view although the scroll bar was not touched.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.areaHeight() > 3870; }));
    expectRowsInView("grown");

    // A row made late must be wired like the others: what is typed into it has to reach the
    // document.
    QTextEdit* box = subject(31);
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, "!");
    EXPECT_TRUE(window.listDOM()->serialize().contains("<Description>task 31!</Description>"));
}

// Tab and Shift+Tab reach entries that had no row yet, in board order, and enter the board at
// either end wherever it is scrolled.
TEST_F(BoardWindowTest, TabWalksTheWholeBoardThroughEntriesWithoutRows) {
    shrink();
    open(shownTasks(40));
    ASSERT_FALSE(window.entry(20).hasRow());
    subject(1)->setFocus();
    for (int k = 2; k <= 40; ++k) {
        // Each key goes to whatever holds the focus now, as real typing would.
        QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
        // Fatal, since after one wrong step every later key would start from the wrong widget.
        ASSERT_EQ(window.focusWidget(), subject(k)) << "Tab to entry " << k;
    }
    QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window.focusWidget(), widget("cmdAdd"));

    // The first walk gave rows to the entries it passed, so the list is loaded again to have entry
    // 39 without one.
    open(shownTasks(40));
    ASSERT_FALSE(window.entry(39).hasRow());
    subject(40)->setFocus();
    QTest::keyClick(window.focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(window.focusWidget(), subject(39));
    // With the board at its bottom, Tab from the path box must still enter at entry 1 and not at
    // the first entry in view.
    bar()->setValue(bar()->maximum());
    widget("txtFilePath")->setFocus();
    QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window.focusWidget(), subject(1));
}

TEST_F(BoardWindowTest, AnEmptyRebuildLaysOutTheEmptyBoard) {
    shrink();
    open(shownTasks(8));
    // Leaves a scroll position behind that the empty board has to reset to 0.
    bar()->setValue(3);
    open({});
    EXPECT_EQ(window.entryCount(), 0);
    // An empty board has no height at all; the margins above and below the rows go with the rows.
    EXPECT_EQ(window.boardPanelHeight(), 0);
    EXPECT_EQ(window.boardPanelTop(), 0);
    EXPECT_FALSE(bar()->isEnabled());
    EXPECT_EQ(bar()->value(), 0);
}

TEST_F(BoardWindowTest, AddTaskScrollsToTheEnd) {
    shrink();
    open(shownTasks(8));
    QTest::mouseClick(widget("cmdAdd"), Qt::LeftButton);
    EXPECT_EQ(window.entryCount(), 9);
    // The maximum is read after the click, so the bar must have taken the ninth entry into account
    // before moving to the end.
    EXPECT_EQ(bar()->value(), bar()->maximum());
    EXPECT_EQ(window.boardPanelTop() + window.boardPanelHeight(), window.areaHeight());
}

TEST_F(BoardWindowTest, ClassPopupSitsBesideItsEntryInsideTheArea) {
    shrink();
    open(shownTasks(8));
    QWidget* popup = widget("picClassMenu");
    QTest::mouseClick(label(1, "lblClass"), Qt::LeftButton);
    EXPECT_TRUE(popup->isVisible());
    // The row starts at 100, but the pop-up stands at the top edge of the area.
    EXPECT_EQ(popup->geometry().topLeft(), QPoint(toPixels(660), 0));
    EXPECT_EQ(window.popupEntry(), &window.entry(1));

    bar()->setValue(5);
    QTest::mouseClick(label(8, "lblClass"), Qt::LeftButton);
    // Entry 8 stands at 3950 - 730 = 3220 in the area, yet the pop-up is held higher, at 3870 -
    // 2955 = 915.
    EXPECT_EQ(popup->y(), toPixels(window.areaHeight() - 2955));
    EXPECT_EQ(window.popupEntry(), &window.entry(8));
}

TEST_F(BoardWindowTest, ClassChoicesGoToThePopupEntry) {
    open(shownTasks(2));
    QTest::mouseClick(label(2, "lblClass"), Qt::LeftButton);
    // A click on the DONE tile's description sets E and shows the tick.
    QTest::mouseClick(widget("lblClassSelector2(4)"), Qt::LeftButton);
    EXPECT_FALSE(widget("picClassMenu")->isVisible());
    EXPECT_EQ(window.entry(2).getClass(), "E");
    EXPECT_TRUE(label(2, "pbCheck")->isVisible());
    // The choice goes to the entry the pop-up was opened for; the other one keeps its class.
    EXPECT_EQ(window.entry(1).getClass(), "A");
    EXPECT_TRUE(window.listDOM()->serialize().contains("<Class>E</Class>"));
}

TEST_F(BoardWindowTest, ThePopupShowsTheClassDescriptionsFromClassesDat) {
    // A context of its own, because the fixture's window was already built with the default class
    // texts.
    TestContext local;
    writeClassesDat(local, {"d1", "d2", "d3", "d4", "d5", "d6"});
    AppContext localContext = local.context();
    frmMain other(localContext);
    other.show();
    other.loadListFile(writeFile(local.path("l.xml"), listXml(shownTasks(1))));
    QTest::mouseClick(other.entry(1).panel()->findChild<QLabel*>("lblClass"), Qt::LeftButton);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(other.findChild<QLabel*>(QStringLiteral("lblClassSelector2(%1)").arg(i))->text(),
                  QStringLiteral("d%1").arg(i + 1));
    }
    // The upper caption of the last tile does not come from the class file, where this class is
    // called d6.
    EXPECT_EQ(other.findChild<QLabel*>("lblClassSelector1(5)")->text(), "DELETE");
}

TEST_F(BoardWindowTest, CategoryPopupOffersTheListsCategories) {
    open(shownTasks(2),
         categoryXml("id1", "Home", 0, 0x00FFFFFF) + categoryXml("id2", "Work", 0x00FFFFFF, 0xFF));
    QTest::mouseClick(label(2, "lblCategory"), Qt::LeftButton);
    auto* tree = window.findChild<QTreeWidget*>("tvCategories");
    ASSERT_TRUE(widget("picCategorySelector")->isVisible());
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Work");
    const QRect node = tree->visualItemRect(tree->topLevelItem(1));
    // visualItemRect gives viewport coordinates, so the click is sent to the viewport and not to
    // the tree.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, node.center());
    EXPECT_FALSE(widget("picCategorySelector")->isVisible());
    EXPECT_EQ(window.entry(2).getCategoryID(), "id2");
    EXPECT_EQ(label(2, "lblCategory")->text(), "Work");
    EXPECT_EQ(label(1, "lblCategory")->text(), "Not assigned");
    EXPECT_TRUE(window.listDOM()->serialize().contains("<CategoryID>id2</CategoryID>"));

    QTest::mouseClick(label(1, "lblCategory"), Qt::LeftButton);
    // Closing without a choice must leave the entry's category as it was.
    QTest::mouseClick(widget("cmdCategorySelectorClose"), Qt::LeftButton);
    EXPECT_FALSE(widget("picCategorySelector")->isVisible());
    EXPECT_EQ(window.entry(1).getCategoryID(), "id0");
}

TEST_F(BoardWindowTest, AListWithoutCategoriesOffersNoneFromTheListBefore) {
    open(shownTasks(1), categoryXml("id1", "Home", 0, 0x00FFFFFF));
    QTest::mouseClick(label(1, "lblCategory"), Qt::LeftButton);
    QTest::mouseClick(widget("cmdCategorySelectorClose"), Qt::LeftButton);
    // This list has no element for categories at all, so the tree can be emptied only if the fill
    // clears it before looking for them.
    window.loadListFile(writeFile(test.path("bare.xml"), "<VexoTaskList><Title>t</Title><TASKS>" +
                                                             shownTasks(1) + "</TASKS></VexoTaskList>"));
    QTest::mouseClick(label(1, "lblCategory"), Qt::LeftButton);
    EXPECT_EQ(window.findChild<QTreeWidget*>("tvCategories")->topLevelItemCount(), 0);
}

TEST_F(BoardWindowTest, ARebuildClosesThePopups) {
    open(shownTasks(2));
    QTest::mouseClick(label(1, "lblClass"), Qt::LeftButton);
    QTest::mouseClick(label(1, "lblCategory"), Qt::LeftButton);
    QTest::mouseClick(widget("cmdAdd"), Qt::LeftButton);
    EXPECT_FALSE(widget("picClassMenu")->isVisible());
    EXPECT_FALSE(widget("picCategorySelector")->isVisible());
    EXPECT_EQ(window.popupEntry(), nullptr);
    // The click reaches a tile of the closed pop-up. With no pop-up entry left, it must not change
    // the class of any task.
    QTest::mouseClick(widget("classSelector(2)"), Qt::LeftButton);
    for (int k = 1; k <= window.entryCount(); ++k) {
        EXPECT_EQ(window.entry(k).getClass(), "A");
    }
}

TEST_F(BoardWindowTest, FilterHighlightRunsTenTicksAndRestoresTheColour) {
    TaskSpec hidden{"A", "id0", "h", "0"};
    // Taken before the load, so it is the button's normal colour.
    const QColor before = filterColor();
    open(taskXml(hidden) + shownTasks(1));
    EXPECT_TRUE(widget("cmdFilter")->font().bold());
    window.onMainTimerTick();
    EXPECT_EQ(filterColor(), toQColor(0x0000FFFF));
    // Together with the tick above this makes ten coloured ticks; the eleventh brings the old
    // colour back, while the bold caption stays as long as a task is hidden.
    for (int tick = 1; tick < 10; ++tick) {
        window.onMainTimerTick();
        EXPECT_EQ(filterColor(), toQColor(0x0000FFFF)) << tick;
    }
    window.onMainTimerTick();
    EXPECT_EQ(filterColor(), before);
    EXPECT_FALSE(window.filterSignalPending());
    EXPECT_TRUE(widget("cmdFilter")->font().bold());
}

TEST_F(BoardWindowTest, NoHighlightWhenEveryTaskIsShown) {
    const QColor before = filterColor();
    open(shownTasks(2));
    window.onMainTimerTick();
    EXPECT_EQ(filterColor(), before);
}

TEST_F(BoardWindowTest, SaveCaptionIsBoldExactlyWhileChanged) {
    open(shownTasks(1));
    window.onMainTimerTick();
    EXPECT_FALSE(saveIsBold());
    QTest::keyClicks(subject(1), "!");
    // The keystroke alone does not touch the caption; the next tick compares and sets it.
    EXPECT_FALSE(saveIsBold());
    window.onMainTimerTick();
    EXPECT_TRUE(saveIsBold());
    QTest::mouseClick(widget("cmdSaveXML"), Qt::LeftButton);
    window.onMainTimerTick();
    EXPECT_FALSE(saveIsBold());
}

TEST_F(BoardWindowTest, DeleteTasksLeaveOneTickAtATime) {
    open(taskXml({"F", "id0", "x"}) + taskXml({"A", "id0", "keep"}) + taskXml({"F", "id0", "y"}) +
         taskXml({"F", "id0", "z"}));
    EXPECT_EQ(window.entryCount(), 4);
    EXPECT_TRUE(window.deletedTaskPending());
    // Each tick takes out one task of class F, so three ticks bring four entries down to one. A
    // fourth tick finds nothing to remove.
    for (int expected : {3, 2, 1}) {
        window.onMainTimerTick();
        EXPECT_EQ(window.entryCount(), expected);
    }
    window.onMainTimerTick();
    EXPECT_EQ(window.entryCount(), 1);
    EXPECT_EQ(window.entry(1).getDescription(), "keep");
    EXPECT_EQ(window.listDOM()->serialize().count("<TASK UID="), 1);
    EXPECT_TRUE(window.listIsChanged());
}

TEST_F(BoardWindowTest, DeleteChosenInThePopupRemovesTheTaskOnTheNextTick) {
    open(shownTasks(1));
    QTest::mouseClick(label(1, "lblClass"), Qt::LeftButton);
    QTest::mouseClick(widget("classSelector(5)"), Qt::LeftButton);
    // The entry remains on the board with class F until the tick, and the document already holds
    // the new class.
    EXPECT_EQ(window.entry(1).getClass(), "F");
    EXPECT_TRUE(window.listDOM()->serialize().contains("<Class>F</Class>"));
    window.onMainTimerTick();
    EXPECT_EQ(window.entryCount(), 0);
    EXPECT_FALSE(window.listDOM()->serialize().contains("<TASK>"));
    EXPECT_TRUE(window.listIsChanged());
}

TEST_F(BoardWindowTest, RemovalKeepsTheScrollPosition) {
    shrink();
    open(shownTasks(8));
    bar()->setValue(5);
    window.entry(8).setClass("F");
    window.onMainTimerTick();
    EXPECT_EQ(window.entryCount(), 7);
    // Seven rows still overflow, with a panel of 4050 against 3870, but the range is one step
    // shorter, so the old value 5 comes down to 4.
    EXPECT_EQ(bar()->maximum(), 4);
    EXPECT_EQ(bar()->value(), 4);
}

TEST_F(BoardWindowTest, RemovalWaitsWhileARebuildShowsAMessage) {
    QByteArray tasks = taskXml({"F", "id0", "doomed"});
    tasks += shownTasks(200);
    // No real count can be -1, so the check below also fails if the message never appears.
    int tasksWhileOpen = -1;
    test.messages.expect(MessageAnswer::Ok, [&] {
        // This tick runs while open is still building the rows. Removing a task now would change
        // the list under the build, so all 201 must still be there.
        window.onMainTimerTick();
        tasksWhileOpen = static_cast<int>(window.listDOM()->serialize().count("<TASK UID="));
    });
    open(tasks);
    EXPECT_EQ(tasksWhileOpen, 201);
    // The removal is put off, not dropped: the first tick after the load carries it out.
    EXPECT_TRUE(window.deletedTaskPending());
    window.onMainTimerTick();
    EXPECT_EQ(window.listDOM()->serialize().count("<TASK UID="), 200);
    EXPECT_EQ(window.entryCount(), 200);
    EXPECT_EQ(window.entry(1).getDescription(), "Task 1");
}

TEST_F(BoardWindowTest, WheelMovesOneStepPerEvent) {
    shrink();
    open(shownTasks(8));
    activate();
    ASSERT_TRUE(window.isWheelHooked());
    wheel(&window, 120);
    // Turning up at the top keeps the value at 0, just as turning down at 5 keeps it at 5 further
    // on.
    EXPECT_EQ(bar()->value(), 0);
    wheel(&window, -120);
    EXPECT_EQ(bar()->value(), 1);
    // A fast turn reported as one large rotation is still one step.
    wheel(&window, -1200);
    EXPECT_EQ(bar()->value(), 2);
    bar()->setValue(5);
    wheel(&window, -120);
    EXPECT_EQ(bar()->value(), 5);
    wheel(&window, 120);
    EXPECT_EQ(bar()->value(), 4);
    // The overflow is shared out over the steps: (4600 - 3870) * 4 / 5 = 584, so the panel's top
    // is at -584.
    EXPECT_EQ(window.boardPanelTop(),
              -static_cast<int>(std::lround((window.boardPanelHeight() - window.areaHeight()) * 4 / 5.0)));
}

TEST_F(BoardWindowTest, WheelFollowsActivationAndIsHookedOnce) {
    shrink();
    open(shownTasks(8));
    activate();
    // A second activation must not hook the wheel again, or the one event below would move two
    // steps.
    activate();
    wheel(&window, -120);
    EXPECT_EQ(bar()->value(), 1);
    deactivate();
    EXPECT_FALSE(window.isWheelHooked());
    wheel(&window, -120);
    EXPECT_EQ(bar()->value(), 1);
    activate();
    // Closing the window releases the wheel as deactivation does.
    window.close();
    EXPECT_FALSE(window.isWheelHooked());
}

TEST_F(BoardWindowTest, WheelDoesNothingWhileTheBoardFits) {
    open(shownTasks(2));
    activate();
    wheel(&window, -120);
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_EQ(window.boardPanelTop(), 0);
}

TEST_F(BoardWindowTest, DebugMarkerSwitchesTheWheelOff) {
    shrink();
    open(shownTasks(8));
    // The marker is written before activation, which is when its presence decides whether the
    // wheel is hooked. The file is empty; that it exists is enough.
    writeFile(test.path("debug_marker"), "");
    activate();
    EXPECT_FALSE(window.isWheelHooked());
    wheel(&window, -120);
    EXPECT_EQ(bar()->value(), 0);
}

// The board area as the user sees it.
QImage areaImage(frmMain& window) {
    QWidget* area = window.findChild<QWidget*>("con");
    // The window is grabbed, not the area, so anything drawn over the board is in the picture. The
    // rectangle fits because it is taken relative to the window.
    return window.grab(area->geometry()).toImage();
}

TEST_F(BoardWindowTest, AddTaskOnABoardThatFitsLeavesItWhereTheLayoutPutsIt) {
    open(shownTasks(2));
    QTest::mouseClick(widget("cmdAdd"), Qt::LeftButton);
    ASSERT_EQ(window.entryCount(), 3);
    EXPECT_FALSE(bar()->isEnabled());
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_EQ(window.boardPanelTop(), 0);
    EXPECT_EQ(widget("ic")->y(), 0);
    // Three rows end at 1200 + 450 + 200 = 1850, well inside the area, so adding a task must not
    // scroll to the end here.
    EXPECT_EQ(window.entry(3).rowTop(), 1200);
    // The next layout, as the first keystroke runs it, moves nothing (the caret is out of the way).
    window.setFocus();
    const QImage added = areaImage(window);
    // Calls the layout directly and compares pictures, which also shows shifts that the numbers
    // above do not cover.
    window.resize_components();
    EXPECT_EQ(areaImage(window), added);
}

TEST_F(BoardWindowTest, WheelOverTheScrollBarMovesOneStepAsOverTheBoard) {
    shrink();
    open(shownTasks(8));
    activate();
    wheel(bar(), -120);
    EXPECT_EQ(bar()->value(), 1);
    // A scroll bar left to itself would move several steps for this rotation; here it must follow
    // the board's rule of one step per event.
    wheel(bar(), -1200);
    EXPECT_EQ(bar()->value(), 2);
    wheel(bar(), 120);
    EXPECT_EQ(bar()->value(), 1);
    writeFile(test.path("debug_marker"), "");
    // The marker counts only at the next activation, so the window is deactivated and activated
    // again before the last turn.
    deactivate();
    activate();
    wheel(bar(), -120);
    EXPECT_EQ(bar()->value(), 1);
}

TEST_F(BoardWindowTest, AHalfBuiltRowShowsNotSpecifiedInTheWindowTextColourOfTheDesign) {
    // The class G stops the fill of the second row with a message, before its category is set.
    bool checked = false;
    test.messages.expect(MessageAnswer::Ok, [&] {
        // The window is disabled while the message is open, so the disabled colour group is the
        // one painted; hence the loop over all three groups.
        EXPECT_FALSE(window.isEnabled());
        QLabel* category = label(2, "lblCategory");
        EXPECT_EQ(category->text(), "Not specified");
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            EXPECT_EQ(category->palette().color(group, QPalette::WindowText), QColor(Qt::black)) << group;
        }
        checked = true;
    });
    open(taskXml({"A", "id0", "one"}) + taskXml({"G", "id0", "two"}));
    // The checks sit in the message's callback and would be skipped silently if no message came
    // up.
    EXPECT_TRUE(checked);
}

TEST_F(BoardWindowTest, AfterAResizeTheBoardStandsWhereTheScrollValuePutsIt) {
    shrink();
    open(shownTasks(8));
    bar()->setValue(bar()->maximum());
    ASSERT_EQ(window.boardPanelTop() + window.boardPanelHeight(), window.areaHeight());
    // Taller, but the board still overflows: its bottom stays on the area's bottom.
    const int smallArea = window.areaHeight();
    // 450 twips more give an area of about 4320, still less than the panel's 4600, so the bar
    // stays enabled.
    window.resize(window.width(), window.height() + toPixels(450));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.areaHeight() > smallArea; }));
    ASSERT_TRUE(bar()->isEnabled());
    EXPECT_EQ(bar()->value(), bar()->maximum());
    EXPECT_EQ(window.boardPanelTop() + window.boardPanelHeight(), window.areaHeight());
    // The widget's place in pixels must agree with the panel's top in twips after the resize.
    EXPECT_EQ(widget("ic")->y(), toPixels(window.boardPanelTop()));
}

} // namespace
