/*
 * Exports task lists as text to a temporary file and compares the bytes written, or the message
 * shown and the state of the target when the export fails. The fixture follows the program's
 * order: bind the category table to the list, export, then pass the result on for display. Plain
 * tests cover layout, visibility, encoding and line ends. Two parameterised suites cover malformed
 * lists and faulty category tables, where a failure must leave no half-written file.
 */
#include "export/ExportFormats.h"
#include "export/TextExport.h"
#include "support/ReadOnlyFolder.h"
#include "support/TaskListFixture.h"
#include "support/TestDoubles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vexo;
using test::FixtureCategory;
using test::FixtureTask;
using test::readFile;

namespace {

const std::vector<FixtureCategory> workCategory{{"id1", "Work", 0, 0x00FFFFFF}};

class TextExportTest : public ::testing::Test {
protected:
    // Binds the list as the board build would and exports it to out.txt.
    QByteArray exportList(const xml::Document& list) {
        // The board build binds the table; a list without its root never gets that far.
        if (!list.selectSingleNode("VexoTaskList").isNull()) {
            t.categories.setCategoriesDOMElement(list);
        }
        showExportResult(*findExportFormat("text"), exportText(list, t.categories, target), t.messages);
        // The comparison of byte arrays cannot tell an empty file from none, so tests that care
        // also ask whether the target exists.
        return readFile(target);
    }

    test::TestContext t;
    // Declared after the context because its initialiser calls it; members are initialised in
    // order of declaration.
    QString target = t.path("out.txt");
};

TEST_F(TextExportTest, TwoTasksGiveTheSevenLinesOfBlocks) {
    const xml::Document list = test::taskList(
        "T", workCategory, {{"A", "id1", "Buy paint</BR>for the door"}, {"E", "id0", "Tax return"}});
    // The stored break </BR> becomes a line end, class E is shown as X, and each task closes with
    // an empty line: four lines for the first task and three for the second.
    EXPECT_EQ(exportList(list), QByteArray("[A] Work\r\nBuy paint\r\nfor the door\r\n\r\n"
                                           "[X] Not assigned\r\nTax return\r\n\r\n"));
}

TEST_F(TextExportTest, MarkersAndCaptionsAsStored) {
    // Only a capital E turns into X; other class texts are written as stored. "id9" is not in the
    // table and "ID1" does not match "id1", so both read "Not available". An empty description
    // still takes its line, and only the upper-case break is replaced.
    const xml::Document list = test::taskList("T", workCategory,
                                              {{"e", "id1", "lower-case e"},
                                               {"F", "id9", "unknown category"},
                                               {"AB", "ID1", "case matters"},
                                               {"C", "id1", ""},
                                               {"D", "id1", "lower </br> stays"}});
    EXPECT_EQ(exportList(list), QByteArray("[e] Work\r\nlower-case e\r\n\r\n"
                                           "[F] Not available\r\nunknown category\r\n\r\n"
                                           "[AB] Not available\r\ncase matters\r\n\r\n"
                                           "[C] Work\r\n\r\n\r\n"
                                           "[D] Work\r\nlower </br> stays\r\n\r\n"));
}

TEST_F(TextExportTest, HiddenTasksAreLeftOutAndTheirNeighboursFollowDirectly) {
    // The flag must be exactly "1": the leading blank in " 1" hides the third task just as "0"
    // hides the second.
    const xml::Document list = test::taskList(
        "T", {},
        {{"A", "id0", "one"}, {"B", "id0", "hidden", "0"}, {"C", "id0", "blank", " 1"}, {"D", "id0", "two"}});
    EXPECT_EQ(exportList(list), QByteArray("[A] Not assigned\r\none\r\n\r\n[D] Not assigned\r\ntwo\r\n\r\n"));
}

TEST_F(TextExportTest, NoVisibleTaskGivesAnEmptyFileThatReplacesAnOldOne) {
    for (const std::vector<FixtureTask>& tasks : {std::vector<FixtureTask>{}, {{"A", "id0", "x", "0"}}}) {
        // Written anew for each list, so that an export which did nothing would be caught by the
        // old content.
        test::writeFile(target, "old content");
        EXPECT_EQ(exportList(test::taskList("T", {}, tasks)), QByteArray());
        EXPECT_TRUE(QFileInfo::exists(target));
    }
}

TEST_F(TextExportTest, WritesIso88591WithAQuestionMarkPerForeignCharacter) {
    // The euro sign gives one question mark and the two Japanese characters one each. The emoji is
    // two UTF-16 units in a QString and must still give a single mark.
    const xml::Document list =
        test::taskList(u"T"_qs, {{"id1", u"Büro"_qs}}, {{"A", "id1", u"Grüße € 日本 😀 end"_qs}});
    // The literal is split after \xDF because a hex escape takes in as many hex digits as follow,
    // and the "e" is one.
    EXPECT_EQ(exportList(list), QByteArray("[A] B\xFCro\r\nGr\xFC\xDF"
                                           "e ? ?? ? end\r\n\r\n"));
}

TEST_F(TextExportTest, ForeignCharactersAnywhereAmongLongAsciiRuns) {
    // ASCII is copied eight bytes at a time: put the foreign characters at every offset.
    std::vector<FixtureTask> tasks;
    QByteArray expected;
    // Each text has 19 characters: with before at 3, three "a", the two special ones and fourteen
    // "b". The pair thus moves across both eight-byte borders, at 8 and at 16.
    for (int before = 0; before <= 17; ++before) {
        const QString text = QString(before, u'a') + u"\u00E9\u20AC"_qs + QString(17 - before, u'b');
        tasks.push_back({"A", "id1", text});
        // toLatin1 states the expected rule: é becomes one byte and the euro sign a question mark.
        expected += "[A] Work\r\n" + text.toLatin1() + "\r\n\r\n";
    }
    EXPECT_EQ(exportList(test::taskList("T", workCategory, tasks)), expected);
}

TEST_F(TextExportTest, LoneLineFeedsAndCarriageReturnsPassThrough) {
    // The carriage return is written as a character reference, since an XML parser turns a literal
    // one into a line feed. The export adds its own CR LF pairs but leaves those inside the text
    // alone.
    const xml::Document list =
        test::parseXml("<VexoTaskList><Title/><TASKS><TASK><Class>A</Class>"
                       "<CategoryID>id0</CategoryID><Description>a&#10;b&#13;c</Description>"
                       "<isVisible>1</isVisible></TASK></TASKS></VexoTaskList>");
    EXPECT_EQ(exportList(list), QByteArray("[A] Not assigned\r\na\nb\rc\r\n\r\n"));
}

TEST_F(TextExportTest, FirstChildOfANameCountsAndMixedContentReadsAsOneText) {
    // The second Class and the second isVisible are ignored, else the task would be C or hidden.
    // The description joins "a", the literal "<b>" of the CDATA section, "c" and "d", and skips
    // the comment between them.
    const xml::Document list = test::parseXml(
        "<VexoTaskList><TASKS><TASK><Note/><Class>B</Class><Class>C</Class><CategoryID>id0</CategoryID>"
        "<Description>a<![CDATA[<b>]]>c<!-- x "
        "-->d</Description><isVisible>1</isVisible><isVisible>0</isVisible>"
        "</TASK></TASKS></VexoTaskList>");
    EXPECT_EQ(exportList(list), QByteArray("[B] Not assigned\r\na<b>cd\r\n\r\n"));
}

struct FailureCase {
    const char* name;
    QByteArray xml;
    QString message;
};

// GoogleTest finds this overload by argument type and prints the name; without it a failing case
// would be shown as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class TextExportFailure : public TextExportTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TextExportFailure, ShowsTheMessageKeepsTheEarlierExportAndLeavesTheListAlone) {
    const FailureCase& c = GetParam();
    // The lambda drops the returned bytes.
    test::failingExport(t, c.xml, c.message, target, [&](const auto& list) { exportList(list); });
}

const QByteArray goodTask =
    "<TASK><Class>A</Class><CategoryID>id0</CategoryID><Description>first</Description>"
    "<isVisible>1</isVisible></TASK>";

// Each message names the element that was asked and the child it lacks. The good task in front of
// the broken one means that the failure comes when there is already something to write. A comment
// among the tasks is not skipped: it is asked for isVisible like a task and fails. The names
// become part of the test names, so keep them unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextExportFailure,
    ::testing::Values(
        FailureCase{"NoRootElement", "<Other><TASKS/></Other>",
                    "Text-Export-Error: The document has no root element VexoTaskList."},
        FailureCase{"NoTasksElement", "<VexoTaskList><Title>T</Title></VexoTaskList>",
                    "Text-Export-Error: The element VexoTaskList has no child element TASKS."},
        FailureCase{
            "TaskWithoutIsVisible",
            "<VexoTaskList><TASKS>" + goodTask +
                "<TASK><Class>B</Class><CategoryID>id0</CategoryID><Description>second</Description></TASK>" +
                goodTask + "</TASKS></VexoTaskList>",
            "Text-Export-Error: The element TASK has no child element isVisible."},
        FailureCase{"VisibleTaskWithoutDescription",
                    "<VexoTaskList><TASKS>" + goodTask +
                        "<TASK><Class>B</Class><CategoryID>id0</CategoryID><isVisible>1</isVisible></TASK>"
                        "</TASKS></VexoTaskList>",
                    "Text-Export-Error: The element TASK has no child element Description."},
        FailureCase{"ChildThatIsNoElement",
                    "<VexoTaskList><TASKS>" + goodTask + "<!-- note --></TASKS></VexoTaskList>",
                    "Text-Export-Error: The element comment has no child element isVisible."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(TextExportTest, HiddenTaskNeedsOnlyItsVisibilityFlag) {
    // The flag is read first, so a hidden task may lack class, category and description.
    const xml::Document list = test::parseXml("<VexoTaskList><TASKS><TASK><isVisible>0</isVisible></TASK>" +
                                              goodTask + "</TASKS></VexoTaskList>");
    EXPECT_EQ(exportList(list), QByteArray("[A] Not assigned\r\nfirst\r\n\r\n"));
}

TEST_F(TextExportTest, TargetsThatCannotBeCreatedShowTheMessageAndChangeNothing) {
    const xml::Document list = test::taskList("T", {}, {{"A", "id0", "x"}});
    QDir(t.dir()).mkdir("folder");
    QDir(t.dir()).mkdir("locked");
    test::ReadOnlyFolder locked(t.path("locked"));
    // Without this the locked case would prove nothing where the folder still accepts files.
    ASSERT_TRUE(locked.isEffective());
    // In turn: a path that is a folder, a parent that does not exist, a folder without write
    // access, and no path at all.
    for (const QString& path :
         {t.path("folder"), t.path("missing/out.txt"), t.path("locked/out.txt"), QString()}) {
        // Cleared for each path so that the count of one and the text at index 0 belong to this
        // export.
        t.messages.clear();
        t.messages.expect(MessageAnswer::Ok);
        showExportResult(*findExportFormat("text"), exportText(list, t.categories, path), t.messages);
        ASSERT_EQ(t.messages.shown().size(), 1u) << path.toStdString();
        EXPECT_TRUE(t.messages.texts().at(0).startsWith("Text-Export-Error: The file "))
            << path.toStdString();
    }
    EXPECT_TRUE(QFileInfo(t.path("folder")).isDir());
    // Empty folders also show that no temporary file stays behind.
    EXPECT_TRUE(QDir(t.path("folder")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(t.path("missing")));
    EXPECT_TRUE(QDir(t.path("locked")).isEmpty());
}

// Each category is looked up as the table answers it, also when the table has faults that only
// some look-ups meet.
struct CategoryCase {
    const char* name;
    QByteArray categories; // the children of CATEGORIES
    QByteArray fileAfter;  // null: no file
    QString message;       // empty: none
};

void PrintTo(const CategoryCase& c, std::ostream* out) {
    *out << c.name;
}

class TextExportCategories : public TextExportTest, public ::testing::WithParamInterface<CategoryCase> {};

// The tasks differ in their category alone, so each output block shows what one look-up answered.
QByteArray taskIn(const char* categoryId) {
    return QByteArray("<TASK><Class>A</Class><CategoryID>") + categoryId +
           "</CategoryID><Description>d</Description><isVisible>1</isVisible></TASK>";
}

TEST_P(TextExportCategories, AnswersAsTheCategoryTable) {
    const CategoryCase& c = GetParam();
    // The order is fixed for all cases: id0, id1, id7, id2. None of the tables has an id7, so
    // where the export succeeds its third block reads "Not available".
    const xml::Document list =
        test::parseXml("<VexoTaskList><CATEGORIES>" + c.categories + "</CATEGORIES><TASKS>" + taskIn("id0") +
                       taskIn("id1") + taskIn("id7") + taskIn("id2") + "</TASKS></VexoTaskList>");
    if (!c.message.isEmpty()) {
        // An answer is prepared only for cases that show a message.
        t.messages.expect(MessageAnswer::Ok);
    }
    EXPECT_EQ(exportList(list), c.fileAfter);
    // Needed beside the byte comparison, because a null and an empty array compare as equal.
    EXPECT_EQ(QFileInfo::exists(target), !c.fileAfter.isNull());
    EXPECT_EQ(t.messages.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
}

// In the first case id1 gives "Last", not "First", while id0 stays "Not assigned" although the
// table has an entry "Zero" for it. A missing FG matters only when that category is looked up: on
// id5 it goes unnoticed, on id2 it fails the whole export, and the tasks before it are not written
// either. An entry without ID cannot be passed over like that and fails the export although no
// task refers to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextExportCategories,
    ::testing::Values(
        CategoryCase{"RepeatedIdentifierLastWins",
                     R"(<CAT ID="id1" FG="0" BG="0">First</CAT><CAT ID="id2" FG="0" BG="0">Two</CAT>)"
                     R"(<CAT ID="id1" FG="0" BG="0">Last</CAT><CAT ID="id0" FG="0" BG="0">Zero</CAT>)",
                     "[A] Not assigned\r\nd\r\n\r\n[A] Last\r\nd\r\n\r\n[A] Not available\r\nd\r\n\r\n"
                     "[A] Two\r\nd\r\n\r\n",
                     ""},
        CategoryCase{"MalformedCategoryThatNoTaskUsesFailsNothing",
                     R"(<CAT ID="id1" FG="0" BG="0">One</CAT><CAT ID="id5" BG="0">Five</CAT>)"
                     R"(<CAT ID="id2" FG="0" BG="0">Two</CAT>)",
                     "[A] Not assigned\r\nd\r\n\r\n[A] One\r\nd\r\n\r\n[A] Not available\r\nd\r\n\r\n"
                     "[A] Two\r\nd\r\n\r\n",
                     ""},
        CategoryCase{"MalformedCategoryFailsTheTaskThatUsesIt",
                     R"(<CAT ID="id1" FG="0" BG="0">One</CAT><CAT ID="id2" BG="0">Two</CAT>)", QByteArray(),
                     "Text-Export-Error: The element CAT has no attribute FG."},
        CategoryCase{"CategoryWithoutIdentifierFailsEveryLookUp",
                     R"(<CAT ID="id1" FG="0" BG="0">One</CAT><CAT FG="0" BG="0">None</CAT>)", QByteArray(),
                     "Text-Export-Error: The element CAT has no attribute ID."}),
    [](const ::testing::TestParamInfo<CategoryCase>& info) { return std::string(info.param.name); });

} // namespace
