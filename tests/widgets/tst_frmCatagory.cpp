/*
 * Runs the category editor as a modal dialog over small lists built in memory and checks both what
 * the tree shows and what reaches the XML. A test binds a document to the category table, opens
 * the dialog, acts on it by clicks and keys and closes it, then looks at the document or the
 * table. The tree is a working copy: its changes go to the document with OK and are dropped when
 * the dialog is closed another way. Colours come from a chooser double whose answers are queued
 * before the buttons ask for them.
 */
#include "categories/CategoryViews.h"
#include "categories/frmCatagory.h"
#include "model/CategoryTable.h"
#include "support/DialogDriver.h"
#include "support/TestDoubles.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vexo;
using test::child;
using test::click;

namespace {

// The gap at id2 matters: a new number counted on from the highest one, id4, can be told from one
// that fills the gap.
const QString twoCategories = "<CAT BG=\"16777215\" FG=\"0\" ID=\"id1\">Work</CAT>"
                              "<CAT BG=\"65280\" FG=\"255\" ID=\"id3\">Home</CAT>";

// The categories go in as raw XML, so a test can pass elements in a form the editor itself would
// not write. The single task points at id3 and shows what becomes of a reference when that
// category is removed.
xml::Document listOf(const QString& categories) {
    xml::Document document;
    document.loadXml(("<VexoTaskList><Title>T</Title><CATEGORIES>" + categories +
                      "</CATEGORIES><TASKS><TASK><Class>A</Class><CategoryID>id3</CategoryID></TASK></TASKS>"
                      "</VexoTaskList>")
                         .toUtf8());
    return document;
}

// "key caption fg/bg" for every node in index order.
QStringList nodes(QWidget& dialog) {
    QStringList result;
    auto* tree = child<QTreeWidget>(dialog, "tv");
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const Category c = CategoryViews::categoryOf(tree->topLevelItem(i));
        result << QString("%1 %2 %3/%4").arg(c.id, c.caption).arg(c.foreground).arg(c.background);
    }
    return result;
}

// The click goes to the node's rectangle in the viewport, so the node has to be scrolled into
// view.
void clickNode(QWidget& dialog, int index) {
    auto* tree = child<QTreeWidget>(dialog, "tv");
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(tree->topLevelItem(index)).center());
}

// Holds the doubles and the category table, which outlive a single dialog, so a test can open the
// editor twice and see in the second opening what the first one stored.
class CategoryEditor : public testing::Test {
protected:
    // The table works on the caller's document, not on a separate copy of its content: tests that
    // keep the document find the changes of an OK in it.
    void bind(const xml::Document& document) { t.categories.setCategoriesDOMElement(document); }

    // Each opening gets a new dialog, as the main window creates one per opening.
    bool edit(const std::function<void(frmCatagory&)>& steps) {
        frmCatagory dialog(t.categories, t.messages, t.colorChooser, &owner);
        // showModal blocks until the dialog is closed, so the steps run while it is open and must
        // end by closing it. The result is false when the dialog did not come up, as with
        // unreadable categories.
        return test::whileModal(
            dialog, [&] { dialog.showModal(); }, [&] { steps(dialog); });
    }

    test::TestContext t;
    // Parent of the dialogs. They are locals of the functions that show them and are destroyed
    // first, which keeps the parent from deleting them as its children.
    QWidget owner;
};

TEST_F(CategoryEditor, OpensWithCaptionAndTheCategoriesOfTheList) {
    bind(listOf(twoCategories));
    EXPECT_TRUE(edit([&](frmCatagory& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "VexoTODO Category Editor");
        EXPECT_EQ(nodes(dialog), (QStringList{"id1 Work 0/16777215", "id3 Home 255/65280"}));
        EXPECT_TRUE(child<QTreeWidget>(dialog, "tv")->font().bold());
        EXPECT_EQ(child<QTreeWidget>(dialog, "tv")->font().pointSize(), 12);
        const QStringList buttons{"cmdAdd", "cmdRemove", "cmdForeCL", "cmdBackCL", "cmdOK"};
        const QStringList captions{"Add category", "Remove category", "Foregroundcolor", "Backgroundcolor",
                                   "OK"};
        for (int i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(child<QPushButton>(dialog, buttons[i])->text(), captions[i]);
        }
        click(dialog, "cmdClose");
    }));
}

TEST_F(CategoryEditor, AddCountsOnFromTheHighestNumberAndNeverReusesOne) {
    bind(listOf(twoCategories));
    edit([&](frmCatagory& dialog) {
        // The highest number is 3, so the two new nodes get id4 and id5. The count goes on from
        // there even when id5 is removed: the next one is id6.
        click(dialog, "cmdAdd");
        click(dialog, "cmdAdd");
        EXPECT_EQ(nodes(dialog), (QStringList{"id1 Work 0/16777215", "id3 Home 255/65280",
                                              "id4 New category 0/16777215", "id5 New category 0/16777215"}));
        // The new node is selected: Remove takes it at once.
        click(dialog, "cmdRemove");
        click(dialog, "cmdAdd");
        EXPECT_EQ(nodes(dialog).mid(2),
                  (QStringList{"id4 New category 0/16777215", "id6 New category 0/16777215"}));
        click(dialog, "cmdClose");
    });
}

TEST_F(CategoryEditor, RemovedHighestNumberIsGivenAgainAfterOk) {
    const xml::Document document = listOf(twoCategories);
    bind(document);
    edit([&](frmCatagory& dialog) {
        clickNode(dialog, 1);
        click(dialog, "cmdRemove");
        click(dialog, "cmdOK");
    });
    // With id3 gone from the stored list, the highest number at this opening is 1, so the next is
    // id2: a removed number is kept from reuse only within one opening.
    edit([&](frmCatagory& dialog) {
        EXPECT_EQ(nodes(dialog), (QStringList{"id1 Work 0/16777215"}));
        click(dialog, "cmdAdd");
        EXPECT_EQ(nodes(dialog).last(), "id2 New category 0/16777215");
        click(dialog, "cmdOK");
    });
    // The task of the removed category keeps its identifier, which no longer names a category.
    EXPECT_EQ(t.categories.getCaptionByCategoryID("id3"), "Not available");
    EXPECT_EQ(t.categories.getParamByCategoryID("id3").background, 0x000000C8);
    EXPECT_EQ(document.requireChild("VexoTaskList")
                  .requireChild("TASKS")
                  .firstChild()
                  .requireChild("CategoryID")
                  .text(),
              "id3");
}

TEST_F(CategoryEditor, AbortAndCloseBoxLeaveTheDocumentByteForByte) {
    const xml::Document document = listOf(twoCategories);
    const QByteArray before = document.serialize();
    bind(document);
    t.colorChooser.expect(0x123456);
    edit([&](frmCatagory& dialog) {
        click(dialog, "cmdAdd");
        clickNode(dialog, 0);
        click(dialog, "cmdForeCL");
        clickNode(dialog, 1);
        click(dialog, "cmdRemove");
        click(dialog, "cmdClose");
    });
    EXPECT_EQ(document.serialize(), before);
    edit([&](frmCatagory& dialog) {
        click(dialog, "cmdAdd");
        dialog.close();
    });
    EXPECT_EQ(document.serialize(), before);
}

// Stored as the editor would never write them: attributes in another order, one more
// attribute, a number with a sign and a system colour with the top bit set.
const QString unusualCategories = "<CAT ID=\"id1\" FG=\"+0\" BG=\"-2147483643\" Note=\"x\">Work</CAT>"
                                  "<CAT BG=\"65280\" FG=\"-2147483640\" ID=\"id3\">Home</CAT>";

TEST_F(CategoryEditor, OkWithAnUnchangedTreeKeepsTheElementsByteForByteAndChangesNothing) {
    for (const QString& categories : {twoCategories, unusualCategories}) {
        const xml::Document document = listOf(categories);
        const QByteArray before = document.serialize();
        bind(document);
        // Built here and not through edit because the return value of showModal is checked.
        frmCatagory dialog(t.categories, t.messages, t.colorChooser, &owner);
        // Starts at the opposite of the expected result, so the check cannot pass unless showModal
        // has returned its own value.
        bool changed = true;
        test::whileModal(
            dialog, [&] { changed = dialog.showModal(); },
            [&] {
                clickNode(dialog, 1);
                click(dialog, "cmdOK");
            });
        EXPECT_FALSE(changed);
        EXPECT_EQ(document.serialize(), before);
    }
}

// Colours that no QColor holds survive an OK that rewrites the elements, unless one is picked.
TEST_F(CategoryEditor, StoredColourValuesOutsideRgbSurviveAnOkUnlessANewOneIsPicked) {
    const xml::Document document = listOf(unusualCategories);
    bind(document);
    t.colorChooser.expect(0x00123456);
    frmCatagory dialog(t.categories, t.messages, t.colorChooser, &owner);
    bool changed = false;
    test::whileModal(
        dialog, [&] { changed = dialog.showModal(); },
        [&] {
            // -2147483643 is 0x80000005 read as a signed 32-bit number; it comes through the tree
            // with its sign, while +0 is read as plain 0.
            EXPECT_EQ(nodes(dialog), (QStringList{"id1 Work 0/-2147483643", "id3 Home -2147483640/65280"}));
            clickNode(dialog, 1);
            click(dialog, "cmdBackCL");
            click(dialog, "cmdOK");
        });
    EXPECT_TRUE(changed);
    const QByteArray after = document.serialize();
    // One picked colour makes OK rewrite both elements: the attributes now stand as BG, FG, ID, +0
    // has become 0 and Note is gone, yet the colours that were not picked keep their value.
    EXPECT_TRUE(after.contains(R"(<CAT BG="-2147483643" FG="0" ID="id1">Work</CAT>)")) << after.toStdString();
    EXPECT_TRUE(after.contains(
        QString(R"(<CAT BG="%1" FG="-2147483640" ID="id3">Home</CAT>)").arg(0x00123456).toUtf8()))
        << after.toStdString();
}

TEST_F(CategoryEditor, ColourButtonsSetTheSelectedNodeAndCancelKeepsIt) {
    const xml::Document document = listOf(twoCategories);
    bind(document);
    // Answers are given in the order of the presses: a foreground, a cancelled choice, a
    // background. After the cancel the background is still 65280, and cmdBackCL is pressed again
    // to change it.
    t.colorChooser.expect(0x00563412);
    t.colorChooser.expect(std::nullopt);
    t.colorChooser.expect(0x00ABCDEF);
    edit([&](frmCatagory& dialog) {
        clickNode(dialog, 1);
        click(dialog, "cmdForeCL");
        click(dialog, "cmdBackCL");
        EXPECT_EQ(nodes(dialog)[1], QString("id3 Home %1/65280").arg(0x00563412));
        click(dialog, "cmdBackCL");
        click(dialog, "cmdOK");
    });
    EXPECT_EQ(t.colorChooser.calls(), 3);
    EXPECT_EQ(t.categories.getParamByCategoryID("id3").foreground, 0x00563412);
    EXPECT_EQ(t.categories.getParamByCategoryID("id3").background, 0x00ABCDEF);
}

TEST_F(CategoryEditor, RemoveAndColoursWithoutASelectedNodeDoNothing) {
    bind(listOf(twoCategories));
    edit([&](frmCatagory& dialog) {
        // The dialog opens without a selected node, and the colour buttons then do not even ask
        // the chooser, which counts 0 calls.
        click(dialog, "cmdRemove");
        click(dialog, "cmdForeCL");
        click(dialog, "cmdBackCL");
        EXPECT_EQ(nodes(dialog).size(), 2);
        click(dialog, "cmdClose");
    });
    EXPECT_EQ(t.colorChooser.calls(), 0);
}

TEST_F(CategoryEditor, ClickingANodeEditsItsCaption) {
    const xml::Document document = listOf(twoCategories);
    bind(document);
    edit([&](frmCatagory& dialog) {
        clickNode(dialog, 0);
        // One click on a node opens a line edit inside the tree; selecting its text first lets the
        // typing replace the old caption.
        auto* editor = child<QTreeWidget>(dialog, "tv")->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, "Office");
        QTest::keyClick(editor, Qt::Key_Return);
        // The view takes the edit on its next turn of the event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return nodes(dialog)[0] == "id1 Office 0/16777215"; }));
        click(dialog, "cmdOK");
    });
    EXPECT_EQ(t.categories.getCaptionByCategoryID("id1"), "Office");
}

// The tree's keys as in any tree view: F2 renames, Insert adds, Delete removes; a Delete typed
// into a caption being edited stays in the caption.
TEST_F(CategoryEditor, TheTreesKeysRenameAddAndRemove) {
    bind(listOf(twoCategories));
    edit([&](frmCatagory& dialog) {
        auto* tree = child<QTreeWidget>(dialog, "tv");
        tree->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == tree; }));
        QTest::keyClick(tree, Qt::Key_Home);
        QTest::keyClick(tree, Qt::Key_F2);
        auto* editor = tree->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == editor; }));
        editor->selectAll();
        QTest::keyClicks(editor, "Office");
        // Left puts the cursor before the last letter and Delete takes it, so Office becomes
        // Offic. If the tree took that key, the node would go instead.
        QTest::keyClick(editor, Qt::Key_Left);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return nodes(dialog)[0] == "id1 Offic 0/16777215"; }))
            << nodes(dialog).join(", ").toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == tree; }));

        QTest::keyClick(tree, Qt::Key_Insert);
        ASSERT_EQ(nodes(dialog).size(), 3);
        EXPECT_EQ(tree->currentItem(), tree->topLevelItem(2));
        // From the new node at index 2, Up leads to index 1, so Delete removes id3 and not the
        // node just added.
        QTest::keyClick(tree, Qt::Key_Up);
        QTest::keyClick(tree, Qt::Key_Delete);
        EXPECT_EQ(nodes(dialog), (QStringList{"id1 Offic 0/16777215", "id4 New category 0/16777215"}));
        click(dialog, "cmdOK");
    });
    EXPECT_EQ(t.categories.getCaptionByCategoryID("id1"), "Offic");
    EXPECT_EQ(t.categories.getCaptionByCategoryID("id3"), "Not available");
    edit([&](frmCatagory& dialog) { click(dialog, "cmdClose"); });
}

TEST_F(CategoryEditor, ANewCategoryBelowTheVisiblePartIsSelectedAndShown) {
    QString many;
    for (int i = 1; i <= 25; ++i) {
        many += QString("<CAT BG=\"16777215\" FG=\"0\" ID=\"id%1\">Category %1</CAT>").arg(i);
    }
    bind(listOf(many));
    edit([&](frmCatagory& dialog) {
        auto* tree = child<QTreeWidget>(dialog, "tv");
        click(dialog, "cmdAdd");
        // The 25 stored nodes take the indexes 0 to 24, so the new one is at 25.
        QTreeWidgetItem* added = tree->topLevelItem(25);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{added});
        EXPECT_TRUE(tree->viewport()->rect().contains(tree->visualItemRect(added)))
            << tree->visualItemRect(added).y() << " in a viewport of " << tree->viewport()->height();
        click(dialog, "cmdClose");
    });
}

TEST_F(CategoryEditor, ListWithoutCategoriesElementGivesAnEmptyTreeAndOkWritesNothing) {
    xml::Document document;
    document.loadXml("<VexoTaskList><Title>T</Title><TASKS/></VexoTaskList>");
    const QByteArray before = document.serialize();
    bind(document);
    edit([&](frmCatagory& dialog) {
        EXPECT_TRUE(nodes(dialog).isEmpty());
        // OK does not create a missing CATEGORIES element, so the node added here is lost and the
        // document stays as it was.
        click(dialog, "cmdAdd");
        click(dialog, "cmdOK");
    });
    EXPECT_EQ(document.serialize(), before);
}

TEST_F(CategoryEditor, UnreadableCategoriesAreReportedAndNotOpenedForEditing) {
    // The second id1 makes the categories unreadable. The user gets one message, the dialog does
    // not open and the document is untouched.
    const xml::Document document = listOf(twoCategories + "<CAT BG=\"0\" FG=\"0\" ID=\"id1\">Again</CAT>");
    const QByteArray before = document.serialize();
    bind(document);
    t.messages.expect(MessageAnswer::Ok);
    EXPECT_FALSE(edit([&](frmCatagory& dialog) { click(dialog, "cmdOK"); }));
    ASSERT_EQ(t.messages.shown().size(), 1u);
    EXPECT_TRUE(t.messages.shown()[0].text.startsWith("XML-Read-Error: "));
    EXPECT_EQ(document.serialize(), before);
}

} // namespace
