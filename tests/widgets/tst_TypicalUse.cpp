/*
 * Plays one session through the main window with simulated clicks and keys: create a list, type
 * three entries, give one a class, remove one, assign a category, save, and load the result into a
 * second window. Each step builds on the state left by the one before, so the order matters and
 * entry numbers shift once an entry is gone. The main timer's tick is called by hand at the points
 * where its effect is checked.
 */
#include "app/frmMain.h"
#include "board/vTodoEntry.h"
#include "model/CategoryTable.h"
#include "support/BoardFixtures.h"
#include "support/TaskListFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vexo;
using namespace vexo::test;

namespace {

// The road of a typical use, driven through the real window from a new list to the saved file.
TEST(TypicalUse, FromANewListToTheSavedFile) {
    TestContext test;
    writeDefaultClassesDat(test);
    AppContext context = test.context();
    frmMain window(context);
    window.show();
    QApplication::setActiveWindow(&window);
    auto click = [&](const QString& name) {
        QTest::mouseClick(window.findChild<QWidget*>(name), Qt::LeftButton);
    };
    // Entries count from 1 and their panels hold children of the same names, so the search starts
    // at the entry's own panel.
    auto label = [&](int k, const char* name) { return window.entry(k).panel()->findChild<QLabel*>(name); };
    auto subject = [&](int k) { return window.entry(k).panel()->findChild<QTextEdit*>("txtSubject"); };

    const QString path = test.path("road.xml");
    // The answer must be queued first, since the click on cmdNew already asks for the path.
    test.fileDialog.expectPath(path);
    click("cmdNew");
    ASSERT_EQ(window.currentFilePath(), path);

    // Two categories, as the category editor's OK would write them.
    window.list().categories().writeCategories(
        {{"id1", "Home", 0x00000000, 0x00FFFFFF}, {"id2", "Work", 0x00FFFFFF, 0x000000FF}});

    click("cmdAdd");
    ASSERT_EQ(window.entryCount(), 1);
    ASSERT_TRUE(subject(1)->hasFocus());
    QTest::keyClicks(subject(1), "Buy milk");
    QTest::keyClick(subject(1), Qt::Key_Return);
    QTest::keyClicks(subject(1), "and bread");
    EXPECT_EQ(window.entry(1).rowHeight(), 750);

    click("cmdAdd");
    QTest::keyClicks(subject(2), "Old note");
    click("cmdAdd");
    QTest::keyClicks(subject(3), "Call <Bob> & Co");
    ASSERT_EQ(window.entryCount(), 3);

    QTest::mouseClick(label(1, "lblClass"), Qt::LeftButton);
    click("classSelector(4)");
    EXPECT_EQ(window.entry(1).getClass(), "E");
    EXPECT_TRUE(label(1, "pbCheck")->isVisible());

    QTest::mouseClick(label(2, "lblClass"), Qt::LeftButton);
    // After this choice and a tick of the timer the entry is gone, and what was entry 3 is entry 2
    // from here on.
    click("classSelector(5)");
    window.onMainTimerTick();
    ASSERT_EQ(window.entryCount(), 2);
    EXPECT_EQ(window.entry(2).getDescription(), "Call <Bob> & Co");

    QTest::mouseClick(label(2, "lblCategory"), Qt::LeftButton);
    auto* tree = window.findChild<QTreeWidget*>("tvCategories");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(tree->topLevelItem(1)).center());
    EXPECT_EQ(label(2, "lblCategory")->text(), "Work");

    window.onMainTimerTick();
    EXPECT_TRUE(window.findChild<QPushButton*>("cmdSaveXML")->font().bold());
    QTest::keyClick(subject(2), Qt::Key_S, Qt::ControlModifier);
    // The changed flag may clear only after the key press has returned, so the test waits for it;
    // the button's font is checked after one more tick.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.listIsChanged(); }));
    window.onMainTimerTick();
    EXPECT_FALSE(window.findChild<QPushButton*>("cmdSaveXML")->font().bold());

    // Colours are stored in decimal: 0x00FFFFFF is 16777215 and 0x000000FF is 255. The line break
    // typed into the first entry is saved as an escaped BR mark, and that entry has id0 because no
    // category was picked for it.
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
        "<VexoTaskList Version=\"V1.1\"><Title>New Task List</Title><CATEGORIES>"
        "<CAT BG=\"16777215\" FG=\"0\" ID=\"id1\">Home</CAT><CAT BG=\"255\" FG=\"16777215\" "
        "ID=\"id2\">Work</CAT>"
        "</CATEGORIES><TASKS>"
        "<TASK><Class>E</Class><CategoryID>id0</CategoryID><CDate>200829</CDate>"
        "<Description>Buy milk&lt;/BR&gt;and bread</Description><isVisible>1</isVisible></TASK>"
        "<TASK><Class>A</Class><CategoryID>id2</CategoryID><CDate>200829</CDate>"
        "<Description>Call &lt;Bob&gt; &amp; Co</Description><isVisible>1</isVisible></TASK>"
        "</TASKS></VexoTaskList>\n";
    EXPECT_EQ(test::withoutIdentifiers(readFile(path)), expected);
    EXPECT_EQ(test::identifiersOf(readFile(path)).size(), 2);

    // Read back, the board shows the same.
    frmMain reopened(context);
    reopened.loadListFile(path);
    ASSERT_EQ(reopened.entryCount(), 2);
    // The BR mark comes back as a carriage return and a line feed.
    EXPECT_EQ(reopened.entry(1).getDescription(), "Buy milk\r\nand bread");
    EXPECT_EQ(reopened.entry(1).getClass(), "E");
    EXPECT_EQ(reopened.entry(2).getCategoryID(), "id2");
}

} // namespace
