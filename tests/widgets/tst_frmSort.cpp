/*
 * Drives the sort dialog modally with clicks on task lists built as XML and compares the order of
 * the tasks afterwards. listOf() makes the document, setDOM() hands it to the dialog, open() plays
 * the clicks while the dialog is shown, and order() reads the result back. The dialog works on the
 * tree it was given, so a sort shows up in the test's own document although that is declared
 * const. Abort, OK and the close box all hide the dialog, but only the close box marks it as
 * discarded.
 */
#include "filter_sort/frmSort.h"
#include "support/DialogDriver.h"
#include "support/TestDoubles.h"

#include <QGroupBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vexo;
using test::child;
using test::click;

namespace {

// Each string is split after its first letter: "Bid2" becomes class B and category id2, and the
// whole string is kept as n so that order() can name the task. Date and description are the same
// in each task, so class and category alone decide an order.
xml::Document listOf(const QStringList& classAndCategory) {
    QString tasks;
    for (const QString& task : classAndCategory) {
        tasks += "<TASK n=\"" + task + "\"><Class>" + task.left(1) + "</Class><CategoryID>" + task.mid(1) +
                 "</CategoryID><CDate>200829</CDate><Description/><isVisible>1</isVisible></TASK>";
    }
    xml::Document document;
    document.loadXml(
        ("<VexoTaskList><Title>T</Title><CATEGORIES/><TASKS>" + tasks + "</TASKS></VexoTaskList>").toUtf8());
    return document;
}

QStringList order(const xml::Document& document) {
    QStringList labels;
    for (const xml::Node& task :
         document.requireChild("VexoTaskList").requireChild("TASKS").childElements()) {
        labels << task.attribute("n").value_or("?");
    }
    return labels;
}

class SortDialog : public testing::Test {
protected:
    bool open(const std::function<void()>& steps) {
        return test::whileModal(
            dialog, [&] { dialog.showModal(); }, steps);
    }

    // The dialog is declared last because it is built from messages and owner, and it is destroyed
    // before them.
    test::TestContext t;
    QWidget owner;
    frmSort dialog{t.messages, &owner};
};

TEST_F(SortDialog, OpensWithCaptionFramesAndDefaults) {
    owner.setWindowIcon(QIcon(QPixmap(16, 16)));
    const xml::Document document = listOf({"Bid2", "Aid1"});
    const QByteArray before = document.serialize();
    dialog.setDOM(document);
    EXPECT_TRUE(open([&] {
        EXPECT_EQ(dialog.windowTitle(), "VexoTODO Sort Function");
        EXPECT_EQ(dialog.windowIcon().cacheKey(), owner.windowIcon().cacheKey());
        EXPECT_EQ(child<QGroupBox>(dialog, "Frame2")->title(), " Sort list fisrt by ");
        EXPECT_EQ(child<QGroupBox>(dialog, "Frame1")->title(), " Sort list then by ");
        const QStringList captions{"Class", "Text", "Creation Date", "Category"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(child<QRadioButton>(dialog, QString("opt(%1)").arg(i))->text(), captions[i]);
            EXPECT_EQ(child<QRadioButton>(dialog, QString("opt2(%1)").arg(i))->text(), captions[i]);
            EXPECT_EQ(child<QRadioButton>(dialog, QString("opt(%1)").arg(i))->isChecked(), i == 0);
            EXPECT_EQ(child<QRadioButton>(dialog, QString("opt2(%1)").arg(i))->isChecked(), i == 3);
        }
        EXPECT_EQ(child<QPushButton>(dialog, "cmdOK")->text(), "OK");
        EXPECT_EQ(child<QPushButton>(dialog, "cmdClose")->text(), "Abort");
        click(dialog, "cmdClose");
    }));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.isDiscarded());
    EXPECT_EQ(document.serialize(), before);
}

TEST_F(SortDialog, OkWithDefaultsSortsByClassThenCategory) {
    const xml::Document document = listOf({"Cid1", "Aid2", "Eid1", "Aid10", "Bid3"});
    dialog.setDOM(document);
    open([&] { click(dialog, "cmdOK"); });
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.isDiscarded());
    // Categories compare as text, so id10 comes before id2.
    EXPECT_EQ(order(document), (QStringList{"Aid10", "Aid2", "Bid3", "Cid1", "Eid1"}));
}

TEST_F(SortDialog, OkSortsByTheChosenOptions) {
    const xml::Document document = listOf({"Bid1", "Aid12"});
    dialog.setDOM(document);
    open([&] {
        click(dialog, "opt(3)");
        click(dialog, "opt2(0)");
        click(dialog, "cmdOK");
    });
    // Compared on their own, id1 would come before id12 and Bid1 would lead. The expected order is
    // that of the joined keys: id12A comes before id1B, since the character 2 sorts before B.
    EXPECT_EQ(order(document), (QStringList{"Aid12", "Bid1"}));
}

TEST_F(SortDialog, ChoicesSurviveAbortUntilTheCloseBox) {
    dialog.setDOM(listOf({}));
    open([&] {
        click(dialog, "opt(1)");
        click(dialog, "opt2(2)");
        click(dialog, "cmdClose");
    });
    // The same dialog object is shown again without another setDOM(), so the choices can only come
    // from the first showing.
    open([&] {
        EXPECT_TRUE(child<QRadioButton>(dialog, "opt(1)")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(dialog, "opt2(2)")->isChecked());
        EXPECT_FALSE(child<QRadioButton>(dialog, "opt(0)")->isChecked());
        dialog.close();
    });
    EXPECT_TRUE(dialog.isDiscarded());
}

TEST_F(SortDialog, CloseBoxSortsNothing) {
    const xml::Document document = listOf({"Bid1", "Aid1"});
    const QByteArray before = document.serialize();
    dialog.setDOM(document);
    open([&] { dialog.close(); });
    EXPECT_TRUE(dialog.isDiscarded());
    EXPECT_EQ(document.serialize(), before);
}

TEST_F(SortDialog, FailedSortIsReportedAndTheDialogOnlyHides) {
    xml::Document document = listOf({"Did1", "Eid1", "Cid1", "Aid1", "Bid1"});
    const xml::Node tasks = document.requireChild("VexoTaskList").requireChild("TASKS");
    const xml::Node last = tasks.childElements().back();
    // The task without a Class stands last, so the sort has already moved others when it fails: D
    // E C A B ends as C A D E B, half sorted and not rolled back.
    last.removeChild(last.requireChild("Class"));
    dialog.setDOM(document);
    t.messages.expect(MessageAnswer::Ok);
    open([&] { click(dialog, "cmdOK"); });
    ASSERT_EQ(t.messages.shown().size(), 1u);
    EXPECT_TRUE(t.messages.shown()[0].text.startsWith("Sort-DOM-Error: "));
    EXPECT_EQ(t.messages.shown()[0].title, "Error");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.isDiscarded());
    EXPECT_EQ(order(document), (QStringList{"Cid1", "Aid1", "Did1", "Eid1", "Bid1"}));
}

} // namespace
