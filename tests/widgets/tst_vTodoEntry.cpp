/*
 * Exercises one task entry of the board against a recording window: how it shows class, category
 * and text, writes them to the bound task, sizes its row and passes on keys and clicks. The
 * fixture builds an entry with a row; setTaskDOMElement() then binds it to a task, and from there
 * setters and typing write into that XML. Requests to the window arrive in RecordingHost, which
 * counts many of them and answers the few that need a result. Row heights are in twips, 300 for
 * each display line plus 150.
 */
#include "board/EntryHost.h"
#include "board/EntryRow.h"
#include "board/vTodoEntry.h"
#include "categories/CategoryViews.h"
#include "model/TaskClasses.h"
#include "platform/Twips.h"
#include "support/BoardFixtures.h"
#include "widgets/Colors.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vexo;
using namespace vexo::test;

namespace {

// Records what the entry asks of its window.
class RecordingHost : public EntryHost {
public:
    // Answers a layout request by resizing at once, so a test can read rowHeight() right after a
    // change. Only the entry set by the fixture is known here; another one must be resized by the
    // test itself.
    void resize_components() override {
        ++layouts;
        if (entry) {
            entry->autoResize();
        }
    }
    void listChanged() override { ++changes; }
    void noteDeletedTaskAvailable() override { ++deletions; }
    void viewClassSelector(vTodoEntry&) override { ++classPopups; }
    void viewCategorySelector(vTodoEntry&) override { ++categoryPopups; }
    bool Form_KeyDown(int keyCode, int shift) override {
        keys.push_back({keyCode, shift});
        // True claims the key for the window. 83 with shift 2 is Ctrl+S, the one combination
        // claimed here.
        return keyCode == 83 && shift == 2;
    }
    void focusWindow() override { ++focusRequests; }
    // Ownership of the new row passes to the entry.
    void giveRow(vTodoEntry& objEntry) override { objEntry.attachRow(std::make_unique<EntryRow>(rowParent)); }
    void tabbingFrom(vTodoEntry&, bool forward) override { tabs.push_back(forward); }
    void entryFocused(vTodoEntry&) override {}
    void focusClassSelector(vTodoEntry&) override {}
    void focusCategorySelector(vTodoEntry&) override {}
    void chooseClassByKey(vTodoEntry&, int) override {}
    // The box is made on first use and then kept, hidden, so that text can be measured without a
    // visible row.
    QTextEdit& measuringBox() override {
        if (!measuringRow) {
            measuringRow = std::make_unique<EntryRow>(rowParent);
            measuringRow->hide();
        }
        return *measuringRow->txtSubject;
    }

    QWidget* rowParent = nullptr;
    std::unique_ptr<EntryRow> measuringRow;
    vTodoEntry* entry = nullptr;
    int layouts = 0;
    int changes = 0;
    int deletions = 0;
    int classPopups = 0;
    int categoryPopups = 0;
    int focusRequests = 0;
    std::vector<std::pair<int, int>> keys;
    std::vector<bool> tabs;
};

class EntryTest : public ::testing::Test {
protected:
    EntryTest() {
        board.resize(700, 600);
        board.show();
        host.rowParent = &board;
        entry = std::make_unique<vTodoEntry>(test.categories, test.messages, host,
                                             std::make_unique<EntryRow>(&board));
        // Set before load(), so that a layout request during loading already resizes the entry.
        host.entry = entry.get();
        entry->load();
        entry->panel()->show();
        document.loadXml(listXml(taskXml({})));
        task = document.documentElement().selectSingleNode("TASKS").firstChild();
    }

    QString child(const QString& name) const { return task.selectSingleNode(name).text(); }
    QLabel* label(const char* name) const { return entry->panel()->findChild<QLabel*>(name); }
    QTextEdit* subject() const { return entry->panel()->findChild<QTextEdit*>("txtSubject"); }
    QColor background(const char* name) const { return label(name)->palette().color(QPalette::Window); }

    // The entry is built from test, host and a row on board, so it is declared after them and
    // destroyed before them.
    TestContext test;
    QWidget board;
    RecordingHost host;
    std::unique_ptr<vTodoEntry> entry;
    xml::Document document;
    xml::Node task;
};

TEST_F(EntryTest, LoadShowsClassAAndNoCategory) {
    EXPECT_EQ(entry->getClass(), "A");
    EXPECT_EQ(label("lblCategory")->text(), "Not specified");
    EXPECT_EQ(entry->getCategoryID(), "0");
    EXPECT_EQ(background("lblClass"), toQColor(TaskClasses::color(0)));
    EXPECT_EQ(background("lblCategory"), toQColor(0x00C0FFFF));
    EXPECT_FALSE(entry->isChanged());
    EXPECT_EQ(entry->panel()->width(), 612); // 9180 twips
    EXPECT_EQ(entry->rowHeight(), 450);
    EXPECT_GE(host.layouts, 1);
    EXPECT_EQ(host.changes, 1);
}

TEST_F(EntryTest, ClassColoursFollowTheClassTable) {
    struct Step {
        QString set;
        int colorOf;
        bool tick;
    };
    // F keeps the look of the class before it; "AB" counts as A.
    const std::vector<Step> steps{{"C", 2, false}, {"F", 2, false}, {"E", 4, true},  {"B", 1, false},
                                  {"E", 4, true},  {"F", 4, true},  {"AB", 0, false}};
    // One entry goes through all steps in order, which matters for F: after C it shows colour 2
    // without a tick, after E colour 4 with one. Letters A to E stand for indexes 0 to 4.
    for (const Step& step : steps) {
        entry->setClass(step.set);
        EXPECT_EQ(entry->getClass(), step.set);
        EXPECT_EQ(background("lblClass"), toQColor(TaskClasses::color(step.colorOf)))
            << step.set.toStdString();
        EXPECT_EQ(label("pbCheck")->isVisibleTo(entry->panel()), step.tick) << step.set.toStdString();
    }
}

TEST_F(EntryTest, LettersOutsideTheTableAreReportedAndChangeNoColour) {
    entry->setClass("D");
    for (const char* letter : {"a", "G"}) {
        test.messages.expect(MessageAnswer::Ok);
        entry->setClass(letter);
        EXPECT_EQ(test.messages.shown().back().text,
                  "Error in vTodoEntry.updateClassColors: Index out of range. ");
        EXPECT_EQ(test.messages.shown().back().title, "Error");
        // The letter is stored even though its colour lookup failed.
        EXPECT_EQ(entry->getClass(), letter);
        EXPECT_EQ(background("lblClass"), toQColor(TaskClasses::color(3)));
    }
    // There is no first letter to look up: an empty class throws instead of showing a message.
    EXPECT_THROW(entry->setClass(""), Error);
}

TEST_F(EntryTest, SettersWriteIntoTheBoundTask) {
    entry->setTaskDOMElement(task);
    const int before = host.changes;
    entry->setClass("F");
    EXPECT_EQ(child("Class"), "F");
    EXPECT_TRUE(entry->isSetAsDeleted());
    EXPECT_EQ(host.deletions, 1);
    entry->setCategory("id9");
    EXPECT_EQ(child("CategoryID"), "id9");
    EXPECT_EQ(label("lblCategory")->text(), "Not available");
    EXPECT_EQ(host.changes, before + 2);
}

TEST_F(EntryTest, TwoLinesAreShownAndDoNotCountAsAnEdit) {
    entry->setTaskDOMElement(task);
    const int changes = host.changes;
    entry->setDescription("first\r\nsecond");
    // The description keeps its carriage return, while the box turns the pair into one line break.
    // Two lines give 300 * 2 + 150 = 750.
    EXPECT_EQ(entry->getDescription(), "first\r\nsecond");
    EXPECT_EQ(subject()->toPlainText(), "first\nsecond");
    EXPECT_FALSE(entry->isChanged());
    EXPECT_EQ(host.changes, changes + 1) << "a shown text marks the list, as every setter";
    EXPECT_EQ(entry->rowHeight(), 750);
}

// The box shows these as line breaks (or holds them otherwise); written back, they would
// become "</BR>" and the list would change by being opened.
TEST_F(EntryTest, AShownTextIsNotWrittenBackIntoTheTask) {
    for (const QString& stored :
         {QString("a\nb"), QString("c\rd"), QString("e\r\nf"), QStringLiteral("g\u2028h"),
          QStringLiteral("i\u2029j"), QString("first</BR>second")}) {
        task.selectSingleNode("Description").setText(stored);
        entry->setTaskDOMElement(task);
        // Only the last text changes here: its break mark is passed on as a carriage return and
        // line feed, while the task must still hold the mark afterwards.
        entry->setDescription(QString(stored).replace("</BR>", "\r\n"));
        EXPECT_EQ(child("Description"), stored);
    }
}

TEST_F(EntryTest, TypingWritesAtOnceAndEnterGrowsTheRow) {
    entry->setTaskDOMElement(task);
    entry->setDescription("one line");
    // Typing starts where the cursor stands, so it is first moved behind the shown text.
    subject()->moveCursor(QTextCursor::End);
    QTest::keyClick(subject(), Qt::Key_Return);
    EXPECT_EQ(entry->rowHeight(), 750);
    QTest::keyClicks(subject(), "x");
    EXPECT_EQ(child("Description"), "one line</BR>x");
    EXPECT_TRUE(entry->isChanged());
    QTest::keyClick(subject(), Qt::Key_Return);
    // The final empty line counts too: three lines, 300 * 3 + 150.
    EXPECT_EQ(entry->rowHeight(), 1050);
}

TEST_F(EntryTest, MissingTaskOrChildSkipsTheWriteSilently) {
    entry->setDescription("unbound");
    // First there is no task at all, then a task without a Class child. No message may appear in
    // either case, and the entry itself still takes the new class.
    task.removeChild(task.selectSingleNode("Class"));
    entry->setTaskDOMElement(task);
    entry->setClass("B");
    EXPECT_EQ(entry->getClass(), "B");
    EXPECT_TRUE(test.messages.shown().empty());
}

TEST_F(EntryTest, NonBreakingSpacesSurviveAnEdit) {
    entry->setTaskDOMElement(task);
    entry->setDescription(QStringLiteral("a\u00A0b"));
    subject()->moveCursor(QTextCursor::End);
    QTest::keyClicks(subject(), "c");
    // QTextDocument::toPlainText() turns this space into a plain one, so an edit read back that
    // way would lose it.
    EXPECT_EQ(child("Description"), QStringLiteral("a\u00A0bc"));
}

TEST_F(EntryTest, CategoryFromANodeStoresItsKey) {
    entry->setTaskDOMElement(task);
    QTreeWidget tree;
    QTreeWidgetItem* node = CategoryViews::addNode(&tree, {"id4", "Garden", 0x00FFFFFF, 0x00008000});
    entry->setCategoryFromTVNode(*node);
    EXPECT_EQ(child("CategoryID"), "id4");
    EXPECT_EQ(entry->getCategoryID(), "id4");
    EXPECT_EQ(label("lblCategory")->text(), "Garden");
    EXPECT_EQ(background("lblCategory"), toQColor(0x00008000));
    EXPECT_EQ(label("lblCategory")->palette().color(QPalette::WindowText), toQColor(0x00FFFFFF));
}

// Texts of one line and of several: empty lines, a final break, wrapping at word boundaries
// and inside one long word.
QStringList layoutTexts() {
    return {"",
            "short",
            "ends with a break\n",
            "a\n\nb",
            QString(200, u'w'),
            QStringLiteral("word ").repeated(60),
            "two\n" + QStringLiteral("long words wrap here ").repeated(12)};
}

TEST_F(EntryTest, LineCountMatchesTheBoxLayout) {
    for (const QString& text : layoutTexts()) {
        subject()->setPlainText(text);
        QTextDocument* doc = subject()->document();
        // Asking for the size makes Qt finish the layout; before that the blocks may still report
        // no lines.
        doc->documentLayout()->documentSize();
        int laidOut = 0;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            // A block is one paragraph, and a wrapped one holds several lines. "a\n\nb" has three
            // blocks, and a final break adds an empty one that counts as a line.
            laidOut += block.layout()->lineCount();
        }
        EXPECT_EQ(entry->getTextBoxLines(*subject()), laidOut) << text.toStdString();
    }
    subject()->setPlainText(QStringLiteral("word ").repeated(60));
    // Makes sure the text does wrap at this width; with everything on one line the loop would
    // prove nothing about wrapping.
    EXPECT_GT(entry->getTextBoxLines(*subject()), 2);
}

TEST_F(EntryTest, AWrappingTextGrowsTheRowPerDisplayLine) {
    entry->setDescription(QStringLiteral("word ").repeated(60));
    const int lines = entry->getTextBoxLines(*subject());
    EXPECT_GT(lines, 1);
    EXPECT_EQ(entry->rowHeight(), 300 * lines + 150);
}

// Without a row the entry keeps what a row would show, at the height its box would need, and
// the row it gets later shows exactly that.
TEST_F(EntryTest, AnEntryWithoutARowShowsItsStateOnTheRowItGets) {
    QStringList texts = layoutTexts();
    texts << "first\r\nsecond"
          << "ends with a break\r\n"
          << QStringLiteral("c\rd\ne\u2028f\u2029g\u00A0h");
    for (const QString& text : texts) {
        const std::string shown = text.toStdString();
        entry->setDescription(text);
        vTodoEntry rowless(test.categories, test.messages, host);
        rowless.load();
        rowless.setClass("E");
        // DELETE keeps the colours and the tick of the class before it.
        rowless.setClass("F");
        rowless.setCategory("id9");
        rowless.setDescription(text);
        // The host resizes only the fixture's entry, so this one has to be asked directly.
        rowless.autoResize();
        ASSERT_FALSE(rowless.hasRow());
        EXPECT_EQ(rowless.rowHeight(), entry->rowHeight()) << shown;
        EXPECT_EQ(rowless.getDescription(), entry->getDescription()) << shown;

        // panel() is what brings in the row: the host's giveRow() attaches one, and from here on
        // the entry is also checked through its controls.
        QWidget* row = rowless.panel();
        ASSERT_TRUE(rowless.hasRow());
        const auto* box = row->findChild<QTextEdit*>("txtSubject");
        EXPECT_EQ(rowless.getTextBoxLines(*box), entry->getTextBoxLines(*subject())) << shown;
        EXPECT_EQ(box->toPlainText(), subject()->toPlainText()) << shown;
        // Filling the new box must leave no undo step, or an undo could take the user back to an
        // empty box.
        EXPECT_FALSE(box->document()->isUndoAvailable());
        EXPECT_EQ(box->height(), toPixels(rowless.rowHeight()));
        EXPECT_EQ(rowless.getDescription(), entry->getDescription()) << shown;
        EXPECT_EQ(row->findChild<QLabel*>("lblClass")->text(), "F");
        // Index 4 is the colour of E, held over from before F, though the label reads F.
        EXPECT_EQ(row->findChild<QLabel*>("lblClass")->palette().color(QPalette::Window),
                  toQColor(TaskClasses::color(4)));
        EXPECT_TRUE(row->findChild<QLabel*>("pbCheck")->isVisibleTo(row));
        EXPECT_EQ(row->findChild<QLabel*>("lblCategory")->text(), "Not available");
        EXPECT_FALSE(rowless.isChanged());
    }
}

TEST_F(EntryTest, KeysGoToTheWindow) {
    entry->setDescription("keep");
    QTest::keyClick(subject(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(host.keys.back(), std::make_pair(83, 2));
    EXPECT_EQ(entry->getDescription(), "keep");
    QTest::keyClick(subject(), Qt::Key_Escape);
    EXPECT_EQ(host.focusRequests, 1);
    EXPECT_EQ(entry->getDescription(), "keep");
}

TEST_F(EntryTest, LabelClicksOpenThePopups) {
    QTest::mouseClick(label("lblClass"), Qt::LeftButton);
    EXPECT_EQ(host.classPopups, 1);
    // The tick is shown for class E, so it can now be clicked; it opens the class popup just as
    // the label does.
    entry->setClass("E");
    QTest::mouseClick(label("pbCheck"), Qt::LeftButton);
    EXPECT_EQ(host.classPopups, 2);
    QTest::mouseClick(label("lblCategory"), Qt::LeftButton);
    EXPECT_EQ(host.categoryPopups, 1);
}

} // namespace
