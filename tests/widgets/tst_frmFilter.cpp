/*
 * Opens the filter dialog on small task lists, changes its class boxes and category rows, and
 * reads the result from the isVisible element of each task. The document is a shared handle: what
 * the dialog writes shows up in the test's own const object. The categories come from the context
 * and the tasks from the dialog, so bind must give both the same document before the dialog opens.
 * One dialog object serves a whole test, which lets the tests check what it remembers between
 * openings.
 */
#include "filter_sort/frmFilter.h"
#include "support/DialogDriver.h"
#include "support/TestDoubles.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vexo;
using test::child;
using test::click;

namespace {

// The identifiers id0 and id9 used by some tasks are left out on purpose; such tasks belong to no
// row of the category list.
const QString threeCategories = "<CAT BG=\"16777215\" FG=\"0\" ID=\"id1\">Work</CAT>"
                                "<CAT BG=\"16777215\" FG=\"0\" ID=\"id2\">Home</CAT>"
                                "<CAT BG=\"16777215\" FG=\"0\" ID=\"id3\">Hobby</CAT>";

// Tasks start hidden by default, so a "1" after OK proves that the dialog wrote it.
QString task(const QString& cls, const QString& category, const QString& visible = "0") {
    return "<TASK><Class>" + cls + "</Class><CategoryID>" + category + "</CategoryID><isVisible>" + visible +
           "</isVisible></TASK>";
}

xml::Document listOf(const QString& tasks, const QString& categories = threeCategories) {
    xml::Document document;
    document.loadXml(("<VexoTaskList><Title>T</Title><CATEGORIES>" + categories + "</CATEGORIES><TASKS>" +
                      tasks + "</TASKS></VexoTaskList>")
                         .toUtf8());
    return document;
}

// Joins the values in document order, so "1010" means that the second and fourth tasks are hidden.
QString visibility(const xml::Document& document) {
    QString values;
    for (const xml::Node& t : document.requireChild("VexoTaskList").requireChild("TASKS").childElements()) {
        values += t.requireChild("isVisible").text();
    }
    return values;
}

class FilterDialog : public testing::Test {
protected:
    void bind(const xml::Document& document) {
        // The category rows are filled from this holder, not from the document given to the
        // dialog.
        t.categories.setCategoriesDOMElement(document);
        dialog.setDOMObject(document);
    }
    bool open(const std::function<void()>& steps) {
        return test::whileModal(
            dialog, [&] { dialog.showModal(); }, steps);
    }
    QListWidget* list() { return child<QListWidget>(dialog, "lstCategories"); }
    QCheckBox* classBox(int i) { return child<QCheckBox>(dialog, QString("chkClass(%1)").arg(i)); }
    void toggleCategory(int row) {
        QListWidget* l = list();
        // An item view takes its mouse events in the viewport, and visualItemRect is in viewport
        // coordinates, so the click has to go there and not to the list widget.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
    }
    QStringList items() {
        QStringList texts;
        for (int i = 0; i < list()->count(); ++i) {
            // The selection is added as a suffix: a deselected Home reads "Home-".
            texts << list()->item(i)->text() + (list()->item(i)->isSelected() ? "+" : "-");
        }
        return texts;
    }

    test::TestContext t;
    // Built from members of `t`, so it must be declared after it.
    frmFilter dialog{t.categories, t.messages, nullptr};
};

TEST_F(FilterDialog, FirstOpeningHasEverythingSelectedAndOkShowsAll) {
    const xml::Document document = listOf(task("A", "id1") + task("E", "id2") + task("C", "id0"));
    bind(document);
    open([&] {
        EXPECT_EQ(dialog.windowTitle(), "VexoTODO Filter");
        const QStringList captions{"Class A", "Class B", "Class C", "Class D", "DONE"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(classBox(i)->text(), captions[i]);
            EXPECT_TRUE(classBox(i)->isChecked());
        }
        EXPECT_EQ(items(), (QStringList{"Work+", "Home+", "Hobby+"}));
        click(dialog, "cmdApply");
    });
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.isDiscarded());
    EXPECT_EQ(visibility(document), "111");
}

TEST_F(FilterDialog, UncheckingDoneHidesOnlyDoneTasks) {
    const xml::Document document =
        listOf(task("A", "id1") + task("E", "id1") + task("D", "id2") + task("E", "id0"));
    bind(document);
    open([&] {
        click(dialog, "chkClass(4)");
        click(dialog, "cmdApply");
    });
    // Box 4 is DONE, class E. The classes A, E, D, E therefore give 1, 0, 1, 0, and the unlisted
    // id0 plays no part.
    EXPECT_EQ(visibility(document), "1010");
}

TEST_F(FilterDialog, DeselectedCategoryHidesItsTasksButNotUnlistedOnes) {
    const xml::Document document =
        listOf(task("A", "id1") + task("B", "id2") + task("C", "id0") + task("D", "id9") + task("A", "id3"));
    bind(document);
    open([&] {
        toggleCategory(1);
        EXPECT_EQ(items(), (QStringList{"Work+", "Home-", "Hobby+"}));
        click(dialog, "cmdApply");
    });
    // Row 1 is Home, id2, so only the second task is hidden. id0 and id9 have no row that could be
    // deselected, and their tasks stay visible.
    EXPECT_EQ(visibility(document), "10111");
}

TEST_F(FilterDialog, UncheckedClassHidesWithoutReadingTheCategory) {
    // The first task has no CategoryID and starts visible: the result "01" without a message shows
    // that the unchecked class B alone settled it.
    const xml::Document document =
        listOf("<TASK><Class>B</Class><isVisible>1</isVisible></TASK>" + task("A", "id1"));
    bind(document);
    open([&] {
        click(dialog, "chkClass(1)");
        click(dialog, "cmdApply");
    });
    EXPECT_TRUE(t.messages.shown().empty());
    EXPECT_EQ(visibility(document), "01");
}

TEST_F(FilterDialog, UncheckAllHidesEveryTaskAndSelectAllUndoesIt) {
    const xml::Document document = listOf(task("A", "id1", "1") + task("D", "id0", "1"));
    bind(document);
    open([&] {
        click(dialog, "cmdUncheckAll");
        for (int i = 0; i < 5; ++i) {
            EXPECT_FALSE(classBox(i)->isChecked());
        }
        EXPECT_EQ(items(), (QStringList{"Work-", "Home-", "Hobby-"}));
        click(dialog, "cmdSelALL");
        EXPECT_TRUE(classBox(2)->isChecked());
        EXPECT_EQ(items(), (QStringList{"Work+", "Home+", "Hobby+"}));
        click(dialog, "cmdUncheckAll");
        click(dialog, "cmdApply");
    });
    // The second task has the unlisted id0, which no category choice can hide; it is the unchecked
    // class D that hides it.
    EXPECT_EQ(visibility(document), "00");
}

TEST_F(FilterDialog, AbortKeepsTheValuesAndTheChoices) {
    // The odd value "x" would not survive any rewriting, so the comparison of the bytes also
    // catches an Abort that writes the values anew.
    const xml::Document document = listOf(task("A", "id1", "x") + task("B", "id2", "0"));
    const QByteArray before = document.serialize();
    bind(document);
    open([&] {
        click(dialog, "chkClass(0)");
        toggleCategory(1);
        click(dialog, "cmdAbort");
    });
    EXPECT_FALSE(dialog.isDiscarded());
    EXPECT_EQ(document.serialize(), before);
    open([&] {
        EXPECT_FALSE(classBox(0)->isChecked());
        EXPECT_TRUE(classBox(1)->isChecked());
        EXPECT_EQ(items(), (QStringList{"Work+", "Home-", "Hobby+"}));
        click(dialog, "cmdApply");
    });
    // The choices made before Abort take effect now: class A is unchecked and hides the first
    // task, Home is deselected and hides the second.
    EXPECT_EQ(visibility(document), "00");
}

TEST_F(FilterDialog, FailedOkReportsKeepsTheTasksDoneAndDiscards) {
    const xml::Document document = listOf(task("A", "id1") + task("F", "id1") + task("B", "id1"));
    bind(document);
    t.messages.expect(MessageAnswer::Ok);
    open([&] { click(dialog, "cmdApply"); });
    ASSERT_EQ(t.messages.shown().size(), 1u);
    EXPECT_TRUE(t.messages.shown()[0].text.startsWith("Filter: XML-Read-Error: "));
    EXPECT_EQ(t.messages.shown()[0].title, "Error");
    EXPECT_EQ(t.messages.shown()[0].icon, MessageIcon::Critical);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.isDiscarded());
    // Class F has no box, so the pass stops at the second task. The first has already been set to
    // 1 and is not rolled back, and the third keeps its 0.
    EXPECT_EQ(visibility(document), "100");
}

TEST_F(FilterDialog, OkWithoutADocumentIsReported) {
    t.messages.expect(MessageAnswer::Ok);
    // bind was not called, so OK finds no document to filter and must report it like any other
    // read error.
    open([&] { click(dialog, "cmdApply"); });
    ASSERT_EQ(t.messages.shown().size(), 1u);
    EXPECT_TRUE(t.messages.shown()[0].text.startsWith("Filter: XML-Read-Error: "));
    EXPECT_TRUE(dialog.isDiscarded());
}

TEST_F(FilterDialog, CloseBoxAppliesNothingAndDiscards) {
    const xml::Document document = listOf(task("A", "id1"));
    bind(document);
    open([&] { dialog.close(); });
    EXPECT_TRUE(dialog.isDiscarded());
    // An OK with everything selected would have written 1 here. Unlike Abort, the close box marks
    // the dialog as discarded.
    EXPECT_EQ(visibility(document), "0");
}

// Categories edited since the last opening, or those of another list, filter as they are now.
TEST_F(FilterDialog, CategoryListIsRefilledKeepingTheSelectionOfKnownIdentifiers) {
    const xml::Document document = listOf(task("A", "id2") + task("A", "id4") + task("A", "id1"));
    bind(document);
    open([&] {
        toggleCategory(1);
        click(dialog, "cmdApply");
    });
    const xml::Node categories = document.requireChild("VexoTaskList").requireChild("CATEGORIES");
    // The first child is Work, id1. bind is not called again, so the next opening itself must
    // notice the changed categories.
    categories.removeChild(categories.firstChild());
    xml::Node added = categories.appendChild(document.createElement("CAT"));
    added.setText("Garden");
    added.setAttribute("BG", "0");
    added.setAttribute("FG", "0");
    added.setAttribute("ID", "id4");
    open([&] {
        EXPECT_EQ(items(), (QStringList{"Home-", "Hobby+", "Garden+"}));
        click(dialog, "cmdApply");
    });
    // Home, id2, is still deselected and hides the first task; the new id4 starts selected; id1
    // has lost its row, so its task is shown.
    EXPECT_EQ(visibility(document), "011");

    // A list without CATEGORIES has no categories to filter by.
    xml::Document other;
    other.loadXml("<VexoTaskList><Title>T</Title><TASKS/></VexoTaskList>");
    bind(other);
    open([&] {
        EXPECT_EQ(list()->count(), 0);
        click(dialog, "cmdAbort");
    });
}

} // namespace
