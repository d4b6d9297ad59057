#include "app/frmMain.h"
#include "board/vTodoEntry.h"
#include "support/BoardFixtures.h"
#include "support/DialogDriver.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vexo;
using namespace vexo::test;

namespace {

template <typename T> T* control(const QWidget& parent, const QString& name) {
    T* found = parent.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

void click(const QWidget& parent, const QString& name) {
    QWidget* widget = control<QWidget>(parent, name);
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
}

QStringList subjects(const frmMain& window) {
    QStringList texts;
    for (int k = 1; k <= window.entryCount(); ++k) {
        texts << window.entry(k).getDescription();
    }
    return texts;
}

QString categoryLabel(const frmMain& window, int k) {
    return control<QLabel>(*window.entry(k).panel(), "lblCategory")->text();
}

// Changes the first task's text behind the board's back: only a rebuild shows it.
void changeFirstTaskText(const frmMain& window) {
    const xml::Node tasks = window.listDOM()->requireChild("VexoTaskList").requireChild("TASKS");
    tasks.firstChild().requireChild("Description").setText("changed");
}

class DialogRebuilds : public ::testing::Test {
protected:
    DialogRebuilds() {
        QByteArray tasks;
        for (const auto& [cls, text] : {std::pair{"A", "a"}, {"B", "b"}, {"C", "c"}}) {
            TaskSpec task;
            task.taskClass = cls;
            task.categoryId = "id1";
            task.description = text;
            tasks += taskXml(task);
        }
        window.show();
        window.loadListFile(
            writeFile(test.path("list.xml"), listXml(tasks, categoryXml("id1", "Work", 0, 0xFFFFFF))));
    }

    // Clicks the toolbar button and plays steps on the dialog it opens.
    bool openFromToolbar(const QString& button, const QString& dialog,
                         const std::function<void(QWidget&)>& steps) {
        return whileModal(
            dialog, [&] { click(window, button); }, steps);
    }

    TestContext test;
    AppContext context = test.context();
    // classes.dat must be there before the window's Load reads it.
    bool classesWritten = (writeDefaultClassesDat(test), true);
    frmMain window{context};
};

struct Closing {
    const char* name;
    QString button;
    QString dialog;
    // Empty: the window's close box.
    QString closeWith;
};

void PrintTo(const Closing& c, std::ostream* out) {
    *out << c.name;
}

class BoardAfterDialog : public DialogRebuilds, public ::testing::WithParamInterface<Closing> {};

TEST_P(BoardAfterDialog, IsRebuiltHoweverTheDialogCloses) {
    const Closing& c = GetParam();
    ASSERT_FALSE(window.listIsChanged());
    EXPECT_TRUE(openFromToolbar(c.button, c.dialog, [&](QWidget& dialog) {
        changeFirstTaskText(window);
        if (c.closeWith.isEmpty()) {
            dialog.close();
        } else {
            click(dialog, c.closeWith);
        }
    }));
    EXPECT_EQ(subjects(window), (QStringList{"changed", "b", "c"}));
    EXPECT_TRUE(window.listIsChanged());
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardAfterDialog,
                         ::testing::Values(Closing{"FilterOk", "cmdFilter", "frmFilter", "cmdApply"},
                                           Closing{"FilterAbort", "cmdFilter", "frmFilter", "cmdAbort"},
                                           Closing{"FilterCloseBox", "cmdFilter", "frmFilter", ""},
                                           Closing{"SortOk", "cmdSort", "frmSort", "cmdOK"},
                                           Closing{"SortAbort", "cmdSort", "frmSort", "cmdClose"},
                                           Closing{"SortCloseBox", "cmdSort", "frmSort", ""}),
                         [](const ::testing::TestParamInfo<Closing>& info) { return info.param.name; });

// What the board shows: each entry's class and text, and the Filter button's state.
struct BoardState {
    QStringList entries;
    bool filterBold = false;
    bool filterSignalPending = false;
    bool operator==(const BoardState&) const = default;
};

BoardState boardState(const frmMain& window) {
    BoardState state;
    for (int k = 1; k <= window.entryCount(); ++k) {
        state.entries << window.entry(k).getClass() + u' ' + window.entry(k).getDescription();
    }
    state.filterBold = control<QWidget>(window, "cmdFilter")->font().bold();
    state.filterSignalPending = window.filterSignalPending();
    return state;
}

void PrintTo(const BoardState& state, std::ostream* out) {
    *out << state.entries.size() << " entries, from " << state.entries.value(0).toStdString() << " to "
         << state.entries.value(state.entries.size() - 1).toStdString() << (state.filterBold ? ", bold" : "")
         << (state.filterSignalPending ? ", signal pending" : "");
}

// Sort, Filter, Add Task and the removal pass read the list only as far as the board reaches;
// after each, the board is the one a build over the whole list gives. One hidden task is of
// class DELETE: a removal pass takes it when it comes first.
TEST_F(DialogRebuilds, CommandsShowTheBoardABuildOverTheWholeListShows) {
    QByteArray tasks;
    for (int i = 0; i < 450; ++i) {
        TaskSpec task;
        task.taskClass = i == 4 ? QStringLiteral("F") : QString(QChar(u'A' + i * 7 % 5));
        task.description = i == 4 ? QStringLiteral("a hidden task to delete")
                                  : QStringLiteral("task %1").arg(i * 37 % 450, 3, 10, QChar(u'0'));
        task.isVisible = i % 9 == 4 ? "0" : "1";
        tasks += taskXml(task);
    }
    test.messages.expect(MessageAnswer::Ok); // the limit, once for the list
    window.loadListFile(writeFile(test.path("big.xml"), listXml(tasks)));
    const auto expectAsAWholeBuild = [&](const char* after) {
        const BoardState shown = boardState(window);
        window.buildBoardFromDOM();
        EXPECT_EQ(shown, boardState(window)) << after;
    };
    openFromToolbar("cmdSort", "frmSort", [](QWidget& dialog) {
        click(dialog, "opt(1)");
        click(dialog, "cmdOK");
    });
    expectAsAWholeBuild("sort by text");
    QTest::mouseClick(window.entry(1).panel()->findChild<QLabel*>("lblClass"), Qt::LeftButton);
    click(window, "classSelector(5)");
    for (const char* after : {"the first removal", "the second removal", "the third tick"}) {
        window.onMainTimerTick();
        expectAsAWholeBuild(after);
    }
    ASSERT_FALSE(window.listDOM()->serialize().contains("<Class>F</Class>"));
    openFromToolbar("cmdFilter", "frmFilter", [](QWidget& dialog) {
        for (const char* box : {"chkClass(0)", "chkClass(2)", "chkClass(3)"}) {
            click(dialog, box);
        }
        click(dialog, "cmdApply");
    });
    expectAsAWholeBuild("a filter hiding A, C and D");
    ASSERT_LT(window.entryCount(), 200);
    click(window, "cmdAdd");
    expectAsAWholeBuild("Add Task");
    openFromToolbar("cmdFilter", "frmFilter", [](QWidget& dialog) {
        click(dialog, "cmdSelALL");
        click(dialog, "cmdApply");
    });
    expectAsAWholeBuild("a filter showing all");
}

TEST_F(DialogRebuilds, CategoryEditorTriggersNoRebuild) {
    // Abort first: the mark that OK sets is not cleared by a later Abort.
    for (const QString& closeWith : {QString("cmdClose"), QString("cmdOK")}) {
        EXPECT_TRUE(openFromToolbar("cmdCategories", "frmCatagory", [&](QWidget& dialog) {
            changeFirstTaskText(window);
            auto* tree = control<QTreeWidget>(dialog, "tv");
            tree->topLevelItem(0)->setText(0, "Office");
            click(dialog, closeWith);
        }));
        EXPECT_EQ(subjects(window), (QStringList{"a", "b", "c"}));
        EXPECT_EQ(categoryLabel(window, 1), "Work");
        // The renamed category is a change to save; Abort wrote nothing.
        EXPECT_EQ(window.listIsChanged(), closeWith == "cmdOK");
    }
}

TEST_F(DialogRebuilds, RemovedCategoryReadsNotAvailableFromTheNextRebuild) {
    openFromToolbar("cmdCategories", "frmCatagory", [&](QWidget& dialog) {
        auto* tree = control<QTreeWidget>(dialog, "tv");
        tree->setCurrentItem(tree->topLevelItem(0));
        click(dialog, "cmdRemove");
        click(dialog, "cmdOK");
    });
    EXPECT_EQ(categoryLabel(window, 1), "Work");
    openFromToolbar("cmdSort", "frmSort", [&](QWidget& dialog) { click(dialog, "cmdClose"); });
    EXPECT_EQ(categoryLabel(window, 1), "Not available");
}

TEST_F(DialogRebuilds, FilterKeepsItsChoicesUntilItsCloseBox) {
    openFromToolbar("cmdFilter", "frmFilter", [&](QWidget& dialog) {
        click(dialog, "chkClass(1)");
        click(dialog, "cmdApply");
    });
    EXPECT_EQ(subjects(window), (QStringList{"a", "c"}));
    openFromToolbar("cmdFilter", "frmFilter", [&](QWidget& dialog) {
        EXPECT_FALSE(control<QCheckBox>(dialog, "chkClass(1)")->isChecked());
        click(dialog, "chkClass(2)");
        click(dialog, "cmdAbort");
    });
    openFromToolbar("cmdFilter", "frmFilter", [&](QWidget& dialog) {
        EXPECT_FALSE(control<QCheckBox>(dialog, "chkClass(2)")->isChecked());
        dialog.close();
    });
    EXPECT_EQ(subjects(window), (QStringList{"a", "c"}));
    openFromToolbar("cmdFilter", "frmFilter", [&](QWidget& dialog) {
        EXPECT_TRUE(control<QCheckBox>(dialog, "chkClass(1)")->isChecked());
        EXPECT_TRUE(control<QCheckBox>(dialog, "chkClass(2)")->isChecked());
        click(dialog, "cmdApply");
    });
    EXPECT_EQ(subjects(window), (QStringList{"a", "b", "c"}));
}

TEST_F(DialogRebuilds, SortKeepsItsOptionsUntilItsCloseBox) {
    openFromToolbar("cmdSort", "frmSort", [&](QWidget& dialog) {
        click(dialog, "opt(1)");
        click(dialog, "cmdClose");
    });
    openFromToolbar("cmdSort", "frmSort", [&](QWidget& dialog) {
        EXPECT_TRUE(control<QRadioButton>(dialog, "opt(1)")->isChecked());
        dialog.close();
    });
    openFromToolbar("cmdSort", "frmSort", [&](QWidget& dialog) {
        EXPECT_TRUE(control<QRadioButton>(dialog, "opt(0)")->isChecked());
        click(dialog, "cmdClose");
    });
}

} // namespace
