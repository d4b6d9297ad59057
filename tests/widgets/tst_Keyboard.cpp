// The keyboard as on the desktop the forms were made for: Tab moves the focus on, in the order
// of each form's layout, also out of a task's text, and a closed dialog gives the focus back.
#include "app/frmMain.h"
#include "board/vTodoEntry.h"
#include "support/BoardFixtures.h"
#include "support/DialogDriver.h"

#include <QApplication>
#include <QTest>
#include <QTextEdit>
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

} // namespace
