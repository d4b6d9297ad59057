// The keyboard as on the desktop the forms were made for: Tab moves the focus on, in the order
// of each form's layout, also out of a task's text, and a closed dialog gives the focus back.
#include "app/frmMain.h"
#include "board/vTodoEntry.h"
#include "model/BoardLayout.h"
#include "platform/Twips.h"
#include "support/BoardFixtures.h"
#include "support/DialogDriver.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vexo;
using namespace vexo::test;

namespace {

class KeyboardTest : public ::testing::Test {
protected:
    KeyboardTest() {
        window.show();
        window.activateWindow();
        window.loadListFile(writeFile(
            t.path("list.xml"), listXml(taskXml({"A", "id1", "first"}) + taskXml({"B", "id1", "second"}),
                                        categoryXml("id1", "Home", 0, 0xFFFFFF))));
    }

    QTextEdit* subject(int k) const { return window.entry(k).panel()->findChild<QTextEdit*>("txtSubject"); }
    QWidget* control(const char* name) const { return window.findChild<QWidget*>(name); }

    TestContext t;
    AppContext context = t.context();
    bool classesDatWritten = (writeDefaultClassesDat(t), true);
    frmMain window{context};
};

// The controls that Tab visits from the focused one on, until it comes round again.
QStringList tabCycle(QWidget& form, int atMost = 40) {
    QStringList names;
    QWidget* first = QApplication::focusWidget();
    for (int i = 0; i < atMost && QApplication::focusWidget(); ++i) {
        names << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == first) {
            break;
        }
    }
    EXPECT_EQ(QApplication::focusWidget(), first) << form.objectName().toStdString() << " never came round";
    return names;
}

TEST_F(KeyboardTest, TabInATasksTextMovesTheFocusOnAndTypesNothing) {
    subject(1)->setFocus();
    ASSERT_EQ(window.focusWidget(), subject(1));
    QTest::keyClick(subject(1), Qt::Key_Tab);
    EXPECT_EQ(window.entry(1).getDescription(), "first");
    EXPECT_EQ(window.focusWidget(), subject(2));
    QTest::keyClick(window.focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(window.focusWidget(), subject(1));
}

TEST_F(KeyboardTest, AClosedDialogGivesTheFocusBackToTheControlThatHadIt) {
    const struct {
        const char* button;
        const char* dialog;
        const char* close;
    } dialogs[] = {{"cmdCategories", "frmCatagory", "cmdClose"},
                   {"cmdFilter", "frmFilter", "cmdAbort"},
                   {"cmdSort", "frmSort", "cmdClose"},
                   {"cmdExport", "frmExport", "cmdClose"},
                   {"cmdAbout", "frmSplash", nullptr}};
    for (const auto& entry : dialogs) {
        QWidget* button = control(entry.button);
        button->setFocus();
        ASSERT_EQ(window.focusWidget(), button);
        const bool opened = whileModal(
            entry.dialog, [&] { QTest::keyClick(button, Qt::Key_Space); },
            [&](QWidget& dialog) {
                if (entry.close) {
                    click(dialog, entry.close);
                } else {
                    QTest::keyClick(&dialog, Qt::Key_Escape);
                }
            });
        EXPECT_TRUE(opened) << entry.dialog;
        EXPECT_EQ(window.focusWidget(), button) << entry.dialog;
    }
    // The next Space goes to the same button, not to Add Task.
    EXPECT_EQ(window.entryCount(), 2);
}

TEST_F(KeyboardTest, TabFollowsTheLayoutOfEveryDialog) {
    const struct {
        const char* button;
        const char* dialog;
        QStringList order;
        const char* close;
    } dialogs[] = {
        {"cmdCategories",
         "frmCatagory",
         {"tv", "cmdAdd", "cmdRemove", "cmdForeCL", "cmdBackCL", "cmdOK", "cmdClose"},
         "cmdClose"},
        {"cmdFilter",
         "frmFilter",
         {"lstCategories", "chkClass(0)", "chkClass(1)", "chkClass(2)", "chkClass(3)", "chkClass(4)",
          "cmdUncheckAll", "cmdSelALL", "cmdApply", "cmdAbort"},
         "cmdAbort"},
        {"cmdSort", "frmSort", {"opt(0)", "opt2(3)", "cmdOK", "cmdClose"}, "cmdClose"},
        {"cmdExport", "frmExport", {"optExportType(1)", "cmdOK", "cmdClose"}, "cmdClose"},
    };
    for (const auto& entry : dialogs) {
        const bool opened = whileModal(
            entry.dialog, [&] { QTest::mouseClick(control(entry.button), Qt::LeftButton); },
            [&](QWidget& dialog) {
                QWidget* first = dialog.findChild<QWidget*>(entry.order.front());
                first->setFocus();
                ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == first; }));
                EXPECT_EQ(tabCycle(dialog), entry.order) << entry.dialog;
                click(dialog, entry.close);
            });
        EXPECT_TRUE(opened) << entry.dialog;
    }
}

TEST_F(KeyboardTest, TabGoesAlongTheToolbarTheTitleLineAndDownTheEntries) {
    // A rebuild hands the rows of the last build out again, in another order.
    window.loadListFile(writeFile(t.path("three.xml"), listXml(shownTasks(3))));
    window.buildBoardFromDOM();
    QList<QWidget*> expected;
    for (const char* name : {"cmdAdd", "cmdNew", "cmdLoadXML", "cmdSaveXML", "cmdCategories", "cmdFilter",
                             "cmdSort", "cmdExport", "cmdAbout", "cmdExit", "txtListTitle", "txtFilePath"}) {
        expected << control(name);
    }
    for (int k = 1; k <= window.entryCount(); ++k) {
        expected << subject(k);
    }
    control("cmdAdd")->setFocus();
    QList<QWidget*> visited;
    for (int i = 0; i < expected.size() + 1; ++i) {
        visited << window.focusWidget();
        QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
    }
    expected << control("cmdAdd");
    EXPECT_EQ(visited, expected);
}

// The board as a keyboard user reaches it: every row the focus comes to is shown whole, the
// class and category pop-ups open, move and choose from the keys, and marking a task done is
// one key.
class BoardKeyboardTest : public KeyboardTest {
protected:
    // The smallest window (an area of 3870 twips) and a list that overflows it many times.
    void openLongList(int tasks) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.resize(window.width(), toPixels(3000));
        ASSERT_TRUE(QTest::qWaitFor([this] { return window.areaHeight() == 3870; }));
        window.loadListFile(writeFile(
            t.path("long.xml"), listXml(shownTasks(tasks), categoryXml("id1", "Home", 0, 0xFFFFFF) +
                                                               categoryXml("id2", "Work", 0, 0xFFFFFF))));
        ASSERT_EQ(window.entryCount(), tasks);
    }
    QScrollBar* bar() const { return window.findChild<QScrollBar*>("vScroll"); }
    // Why the focused entry's row is not whole on screen where the scroll bar puts the board,
    // or nothing.
    std::string focusedRowHidden(int k) {
        if (window.focusWidget() != subject(k)) {
            return "the focus is not in entry " + std::to_string(k);
        }
        const int panelTop = window.boardPanelTop();
        if (panelTop != BoardLayout::panelTopForValue(window.boardPanelHeight(), window.areaHeight(),
                                                      bar()->value(), bar()->maximum()) ||
            control("ic")->y() != toPixels(panelTop)) {
            return "the board is not where the scroll value puts it";
        }
        const int top = window.entry(k).rowTop() + panelTop;
        if (top < 0 || top + window.entry(k).rowHeight() > window.areaHeight()) {
            return "entry " + std::to_string(k) + " lies at " + std::to_string(top) + " in an area of " +
                   std::to_string(window.areaHeight());
        }
        return {};
    }
    QString classes() const {
        QString letters;
        for (int k = 1; k <= window.entryCount(); ++k) {
            letters += window.entry(k).getClass();
        }
        return letters;
    }
};

TEST_F(BoardKeyboardTest, FocusBringsTheWholeRowIntoView) {
    openLongList(40);
    subject(1)->setFocus();
    for (int k = 2; k <= 40; ++k) {
        QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(focusedRowHidden(k), "") << "Tab";
    }
    EXPECT_EQ(bar()->value(), bar()->maximum());
    for (int k = 39; k >= 1; --k) {
        QTest::keyClick(window.focusWidget(), Qt::Key_Backtab);
        ASSERT_EQ(focusedRowHidden(k), "") << "Shift+Tab";
    }
    EXPECT_EQ(bar()->value(), 0);

    // A row already whole in view moves nothing; a click scrolls nothing either.
    bar()->setValue(4);
    QTest::mouseClick(subject(8), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(window.focusWidget(), subject(8));
    EXPECT_EQ(bar()->value(), 4);

    // Add Task, from the keyboard: the new row at the end takes the focus, in view.
    bar()->setValue(0);
    control("cmdAdd")->setFocus();
    QTest::keyClick(control("cmdAdd"), Qt::Key_Space);
    ASSERT_EQ(window.entryCount(), 41);
    EXPECT_EQ(focusedRowHidden(41), "");
}

TEST_F(BoardKeyboardTest, AfterARemovalTheFocusStaysInItsPlaceInView) {
    openLongList(40);
    subject(1)->setFocus();
    for (int k = 2; k <= 20; ++k) {
        QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
    }
    QTest::keyClick(subject(20), Qt::Key_6, Qt::ControlModifier);
    window.onMainTimerTick();
    ASSERT_EQ(window.entryCount(), 39);
    EXPECT_EQ(window.entry(20).getDescription(), "Task 21");
    EXPECT_EQ(focusedRowHidden(20), "");
    // The last task: the focus goes to the one before it.
    bar()->setValue(0);
    subject(39)->setFocus();
    QTest::keyClick(subject(39), Qt::Key_6, Qt::ControlModifier);
    window.onMainTimerTick();
    ASSERT_EQ(window.entryCount(), 38);
    EXPECT_EQ(focusedRowHidden(38), "");
}

TEST_F(BoardKeyboardTest, CtrlAndADigitChoosesTheClassAsTheTileWould) {
    window.loadListFile(writeFile(t.path("six.xml"), listXml(shownTasks(6))));
    window.onMainTimerTick();
    ASSERT_FALSE(window.listIsChanged());
    const std::pair<Qt::Key, const char*> keys[] = {
        {Qt::Key_2, "B"}, {Qt::Key_3, "C"}, {Qt::Key_4, "D"}, {Qt::Key_5, "E"}, {Qt::Key_1, "A"}};
    for (int k = 1; k <= 5; ++k) {
        subject(k)->setFocus();
        QTest::keyClick(subject(k), keys[k - 1].first, Qt::ControlModifier);
        EXPECT_EQ(window.focusWidget(), subject(k)) << keys[k - 1].second;
    }
    EXPECT_EQ(classes(), "BCDEAA");
    EXPECT_TRUE(subject(4)->parentWidget()->findChild<QLabel*>("pbCheck")->isVisible());
    EXPECT_EQ(window.entry(1).getDescription(), "Task 1");
    EXPECT_TRUE(window.listDOM()->serialize().contains("<Class>E</Class>"));
    EXPECT_TRUE(window.listIsChanged());

    // DELETE: the removal pass takes the task on the next tick, as after a click on the tile.
    subject(6)->setFocus();
    QTest::keyClick(subject(6), Qt::Key_6, Qt::ControlModifier);
    EXPECT_EQ(window.entry(6).getClass(), "F");
    EXPECT_TRUE(window.deletedTaskPending());
    window.onMainTimerTick();
    EXPECT_EQ(window.entryCount(), 5);
    // Ctrl+7 and Ctrl+0 are no classes, Ctrl+Shift+1 is not Ctrl+1: nothing changes or is typed.
    subject(1)->setFocus();
    const std::pair<Qt::Key, Qt::KeyboardModifiers> others[] = {
        {Qt::Key_7, Qt::ControlModifier},
        {Qt::Key_0, Qt::ControlModifier},
        {Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier}};
    for (const auto& [key, modifiers] : others) {
        QTest::keyClick(subject(1), key, modifiers);
    }
    EXPECT_EQ(classes(), "BCDEA");
    EXPECT_EQ(window.entry(1).getDescription(), "Task 1");
}

TEST_F(BoardKeyboardTest, TheClassPopupOpensMovesChoosesAndClosesFromTheKeys) {
    openLongList(3);
    QWidget* popup = control("picClassMenu");
    subject(2)->setFocus();
    QTest::keyClick(subject(2), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(window.popupEntry(), &window.entry(2));
    EXPECT_EQ(window.focusWidget(), control("classSelector(0)"));
    // A, B, C on the left, D, DONE, DELETE on the right; the arrows stop at the edges.
    const std::pair<Qt::Key, const char*> moves[] = {
        {Qt::Key_Up, "classSelector(0)"},    {Qt::Key_Down, "classSelector(1)"},
        {Qt::Key_Down, "classSelector(2)"},  {Qt::Key_Down, "classSelector(2)"},
        {Qt::Key_Right, "classSelector(5)"}, {Qt::Key_Up, "classSelector(4)"},
        {Qt::Key_Left, "classSelector(1)"},  {Qt::Key_Right, "classSelector(4)"}};
    for (const auto& [key, tile] : moves) {
        QTest::keyClick(window.focusWidget(), key);
        EXPECT_EQ(window.focusWidget(), control(tile)) << tile;
    }
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(window.entry(2).getClass(), "E");
    EXPECT_EQ(window.focusWidget(), subject(2));
    EXPECT_EQ(window.entry(2).getDescription(), "Task 2");

    // Opened again it starts on the entry's class; Escape closes it without a choice.
    QTest::keyClick(subject(2), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(window.focusWidget(), control("classSelector(4)"));
    QTest::keyClick(window.focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(window.focusWidget(), subject(2));
    EXPECT_EQ(classes(), "AEA");
    // Space chooses as well, and the tiles tell their keys to no one else.
    QTest::keyClick(subject(2), Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(window.focusWidget(), Qt::Key_Up);
    QTest::keyClick(window.focusWidget(), Qt::Key_Space);
    EXPECT_EQ(classes(), "ADA");
    EXPECT_EQ(window.focusWidget(), subject(2));
}

TEST_F(BoardKeyboardTest, TheCategoryPopupOpensMovesChoosesAndClosesFromTheKeys) {
    openLongList(3);
    QWidget* popup = control("picCategorySelector");
    auto* tree = window.findChild<QTreeWidget*>("tvCategories");
    subject(3)->setFocus();
    QTest::keyClick(subject(3), Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(window.focusWidget(), tree);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(window.entry(3).getCategoryID(), "id2");
    EXPECT_EQ(subject(3)->parentWidget()->findChild<QLabel*>("lblCategory")->text(), "Work");
    EXPECT_TRUE(window.listDOM()->serialize().contains("<CategoryID>id2</CategoryID>"));
    EXPECT_EQ(window.focusWidget(), subject(3));

    // It opens on the entry's category; Escape and Close leave the entry as it is.
    QTest::keyClick(subject(3), Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));
    QTest::keyClick(tree, Qt::Key_Up);
    QTest::keyClick(tree, Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(window.focusWidget(), subject(3));
    QTest::keyClick(subject(3), Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClick(tree, Qt::Key_Tab);
    EXPECT_EQ(window.focusWidget(), control("cmdCategorySelectorClose"));
    QTest::keyClick(window.focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(window.focusWidget(), subject(3));
    EXPECT_EQ(window.entry(3).getCategoryID(), "id2");
    EXPECT_EQ(window.entry(1).getCategoryID(), "id0");

    // The tooltips tell the keys.
    EXPECT_TRUE(subject(3)->parentWidget()->findChild<QLabel*>("lblClass")->toolTip().contains("Alt+Down"));
    EXPECT_TRUE(
        subject(3)->parentWidget()->findChild<QLabel*>("lblCategory")->toolTip().contains("Alt+Shift+Down"));
}

} // namespace
