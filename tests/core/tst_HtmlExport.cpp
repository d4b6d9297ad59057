/*
 * Tests the HTML export against the exact lines of its page, through an HTML parser, and in its
 * failures. The fixture loads the categories from a list, exports to one target file and returns
 * the bytes written. A page is 13 fixed lines with nine more for each visible task, put in after
 * the ninth, so tests find cells by line number. Problems reach the user through the message
 * double in the test context, where tests queue the answers they expect to give and then read what
 * was shown.
 */
#include "export/ExportFormats.h"
#include "export/HtmlExport.h"
#include "support/ReadOnlyFolder.h"
#include "support/TaskListFixture.h"
#include "support/TestDoubles.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <limits>
#include <memory>

using namespace vexo;
using test::FixtureCategory;
using test::FixtureTask;
using test::readFile;

namespace {

const QList<QByteArray> pageTop{
    "<html>",
    "<head>",
    "<title>VexoDODO</title>",
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">",
    "</head>",
    "<body bgcolor=\"#FFFFFF\" text=\"#000000\">",
    "<p><font face=\"Arial, Helvetica, sans-serif\">VexoTODO Task List</font></p>",
};
const QByteArray tableStart =
    "<table width=\"100%\" border=\"0\" cellspacing=\"1\" cellpadding=\"3\" bgcolor=\"#000000\">";
const QList<QByteArray> pageEnd{
    "</table>",
    "<p><font face=\"Arial, Helvetica, sans-serif\">Date: <i>09.02.2008</i></font></p>",
    "</body>",
    "</html>",
};

QByteArray titleLine(const QByteArray& title) {
    return "<p><font face=\"Arial, Helvetica, sans-serif\">Title: <b>" + title + "</b></font></p>";
}

class HtmlExportTest : public ::testing::Test {
protected:
    QByteArray exportList(const xml::Document& list) {
        // A document without the right root skips loading the categories, so that the export
        // itself is the one to meet the missing root.
        if (!list.selectSingleNode("VexoTaskList").isNull()) {
            t.categories.setCategoriesDOMElement(list);
        }
        showExportResult(*findExportFormat("html"),
                         exportHTML(list, t.categories, t.classes, target, t.clock), t.messages);
        return readFile(target);
    }

    test::TestContext t;
    // Built from t, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    QString target = t.path("out.html");
};

// The only task has isVisible 0 and leaves no row, but the table and the rest of the page are
// still written.
TEST_F(HtmlExportTest, ListWithoutVisibleTasksGivesTheThirteenFixedLines) {
    const QByteArray page = exportList(test::taskList("My list", {}, {{"A", "id0", "hidden", "0"}}));
    const QList<QByteArray> expected =
        pageTop + QList<QByteArray>{titleLine("My list"), tableStart} + pageEnd;
    EXPECT_EQ(test::crlfLines(page), expected);
}

TEST_F(HtmlExportTest, ARowHasItsNineLines) {
    const QByteArray page = exportList(
        test::taskList("T", {{"id1", "Work", 0, 16777215}}, {{"A", "id1", "Buy paint</BR>for the door"}}));
    const QList<QByteArray> lines = test::crlfLines(page);
    ASSERT_EQ(lines.size(), 13 + 9);
    EXPECT_EQ(
        lines.mid(9, 9),
        (QList<QByteArray>{
            "  <tr> ",
            "    <td width=\"30\" bgcolor=\"#FF4747\"> ",
            "      <div align=\"center\"><font face=\"Arial, Helvetica, sans-serif\"><b><font "
            "color=\"#FFFFFF\">A</font></b></font></div>",
            "    </td>",
            "    <td bgcolor=\"#FFFFFF\"><font face=\"Arial, Helvetica, sans-serif\">Buy paint</BR>for the "
            "door</font></td>",
            "    <td width=\"120\" bgcolor=\"#FFFFFF\"> ",
            "      <div align=\"center\"><font face=\"Arial, Helvetica, sans-serif\" "
            "color=\"#000000\">Work</font></div>",
            "    </td>",
            "  </tr>",
        }));
    EXPECT_EQ(lines.mid(18), pageEnd);
}

// The class cell's colour and text, and the category cell's colours and caption, of row 0.
struct Cells {
    QByteArray classColor;
    QByteArray classText;
    QByteArray categoryBackground;
    QByteArray categoryForeground;
    QByteArray caption;
};

Cells cellsOf(const QList<QByteArray>& lines, int row) {
    const int first = 9 + 9 * row;
    // Returns the text between the first "before" found at or after "from" and the next "after".
    auto between = [](const QByteArray& line, const QByteArray& before, const QByteArray& after,
                      qsizetype from = 0) {
        const qsizetype start = line.indexOf(before, from) + before.size();
        return line.mid(start, line.indexOf(after, start) - start);
    };
    return {between(lines.at(first + 1), "bgcolor=\"#", "\""),
            between(lines.at(first + 2), "<font color=\"#FFFFFF\">", "</font>"),
            between(lines.at(first + 5), "bgcolor=\"#", "\""),
            between(lines.at(first + 6), "color=\"#", "\""),
            between(lines.at(first + 6), "\">", "</font>", lines.at(first + 6).indexOf("color="))};
}

TEST_F(HtmlExportTest, ClassAndCategoryCells) {
    struct Case {
        QString taskClass;
        QString categoryId;
        Cells cells;
        bool indexMessage;
    };
    // Colour numbers hold red in the lowest byte, so 200 is written as C80000 and 0x00C80000 as
    // 0000C8. The id id0 means no category and an unknown id such as id7 "Not available", each
    // with fixed colours. The class colour goes by the first letter, so AB gets that of A but
    // keeps its whole text. F and an unknown letter are both black; only the message tells them
    // apart.
    const std::vector<Case> cases{
        {"A", "id1", {"FF4747", "A", "0000C8", "C80000", "Red"}, false},
        {"B", "id0", {"E0C727", "B", "0000C8", "C8C8FF", "Not assigned"}, false},
        {"C", "id7", {"4747E0", "C", "C80000", "FFC8C8", "Not available"}, false},
        {"D", "id1", {"60E060", "D", "0000C8", "C80000", "Red"}, false},
        {"E", "id1", {"404040", "&radic;", "0000C8", "C80000", "Red"}, false},
        {"F", "id1", {"000000", "F", "0000C8", "C80000", "Red"}, false},
        {"AB", "id1", {"FF4747", "AB", "0000C8", "C80000", "Red"}, false},
        {"a", "id1", {"000000", "a", "0000C8", "C80000", "Red"}, true},
        {"G", "id1", {"000000", "G", "0000C8", "C80000", "Red"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taskClass.toStdString());
        // The messages of one case must not be counted in the next, as the comparison below covers
        // all texts shown.
        t.messages.clear();
        if (c.indexMessage) {
            t.messages.expect(MessageAnswer::Ok);
        }
        // Red (200) text on blue (0x00C80000) background.
        const QByteArray page = exportList(
            test::taskList("T", {{"id1", "Red", 200, 0x00C80000}}, {{c.taskClass, c.categoryId, "x"}}));
        const QList<QByteArray> lines = test::crlfLines(page);
        ASSERT_EQ(lines.size(), 22);
        const Cells cells = cellsOf(lines, 0);
        EXPECT_EQ(cells.classColor, c.cells.classColor);
        EXPECT_EQ(cells.classText, c.cells.classText);
        EXPECT_EQ(cells.categoryBackground, c.cells.categoryBackground);
        EXPECT_EQ(cells.categoryForeground, c.cells.categoryForeground);
        EXPECT_EQ(cells.caption, c.cells.caption);
        EXPECT_EQ(t.messages.texts(),
                  c.indexMessage ? QStringList{"Error in frmExport.getClassColor: Index out of range. "}
                                 : QStringList{});
    }
}

// Two of the three classes are unknown. Each brings its own message and still gets a row, so the
// page has 13 + 27 = 40 lines and is complete.
TEST_F(HtmlExportTest, EveryOutOfRangeClassShowsItsMessageAndTheExportFinishes) {
    t.messages.expect(MessageAnswer::Ok);
    t.messages.expect(MessageAnswer::Ok);
    const QList<QByteArray> lines = test::crlfLines(
        exportList(test::taskList("T", {}, {{"a", "id0", "x"}, {"B", "id0", "y"}, {"G", "id0", "z"}})));
    EXPECT_EQ(lines.size(), 13 + 3 * 9);
    EXPECT_EQ(t.messages.shown().size(), 2u);
    EXPECT_EQ(t.messages.shown().at(0).title, "Error");
    EXPECT_EQ(lines.last(), "</html>");
}

// The bytes change places: 0x0027C7E0 is written as E0C727. Values above 0x00FFFFFF and negative
// ones give black as a whole, not by their lower bytes: 0x8000000F would otherwise come out as
// 0F0000.
TEST(ColorToHTML, WholeTable) {
    const std::vector<std::pair<std::int32_t, QString>> cases{
        {0x004747FF, "FF4747"},
        {0x0027C7E0, "E0C727"},
        {0x00E04747, "4747E0"},
        {0x0060E060, "60E060"},
        {0x00404040, "404040"},
        {0, "000000"},
        {200, "C80000"},
        {0x00FFC8C8, "C8C8FF"},
        {0x00FFFFFF, "FFFFFF"},
        {0x01000000, "000000"},
        {-1, "000000"},
        {std::numeric_limits<std::int32_t>::min(), "000000"},
        {static_cast<std::int32_t>(0x8000000F), "000000"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(colorToHTML(value), text) << value;
    }
}

TEST_F(HtmlExportTest, TextsShowAsTypedAndForeignCharactersAsReferences) {
    const QByteArray page = exportList(test::taskList(u"<b>Plan</b> & \"more\""_qs, {{"id1", u"B<ü>€"_qs}},
                                                      {{"A", "id1", u"ä € 😀 <i>x</i>"_qs}}));
    const QList<QByteArray> lines = test::crlfLines(page);
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines.at(7), titleLine("&lt;b&gt;Plan&lt;/b&gt; &amp; \"more\""));
    EXPECT_TRUE(lines.at(13).contains("\xE4 &#8364; &#128512; &lt;i&gt;x&lt;/i&gt;</font></td>"))
        << lines.at(13).toStdString();
    EXPECT_TRUE(lines.at(15).contains(">B&lt;\xFC&gt;&#8364;</font></div>")) << lines.at(15).toStdString();
    EXPECT_FALSE(page.startsWith("\xEF\xBB\xBF"));
}

// Only the exact marker </BR> passes through. Lower case, a marker without its end and brackets
// around a marker are escaped. Stored references are plain text as well, so "&amp;" is written as
// "&amp;amp;" and shows as it was typed.
TEST_F(HtmlExportTest, ADescriptionKeepsItsLineBreakMarkersAndEscapesTheRest) {
    const std::vector<std::pair<QString, QByteArray>> cases{
        {"a<b & c", "a&lt;b &amp; c"},
        {"one</BR>two", "one</BR>two"},
        {"</BR></BR>", "</BR></BR>"},
        {"x</br>y", "x&lt;/br&gt;y"},
        {"<</BR>>", "&lt;</BR>&gt;"},
        {"</BR", "&lt;/BR"},
        {"&amp; &lt;", "&amp;amp; &amp;lt;"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"plain \"quoted\" text", "plain \"quoted\" text"},
        {"", ""},
    };
    for (const auto& [stored, written] : cases) {
        SCOPED_TRACE(stored.toStdString());
        const QList<QByteArray> lines =
            test::crlfLines(exportList(test::taskList("T", {}, {{"A", "id0", stored}})));
        ASSERT_EQ(lines.size(), 22);
        EXPECT_EQ(lines.at(13), "    <td bgcolor=\"#FFFFFF\"><font face=\"Arial, Helvetica, sans-serif\">" +
                                    written + "</font></td>");
    }
}

// The typed class text is escaped, while the reference that the export itself writes for class E
// must stay unescaped, or the page would show "&radic;" as letters.
TEST_F(HtmlExportTest, AClassTextCannotAddMarkup) {
    t.messages.expect(MessageAnswer::Ok); // "<" is no class letter
    const QList<QByteArray> lines =
        test::crlfLines(exportList(test::taskList("T", {}, {{"<i>", "id0", "x"}, {"E", "id0", "y"}})));
    ASSERT_EQ(lines.size(), 13 + 2 * 9);
    EXPECT_EQ(cellsOf(lines, 0).classText, "&lt;i&gt;");
    EXPECT_EQ(cellsOf(lines, 1).classText, "&radic;");
}

// What a browser's parser makes of the page.
struct ParsedPage {
    // Owns the parsed tree, also when an assertion leaves the test early. The node pointers from
    // the helpers below point into it and must not outlive it.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc{nullptr, xmlFreeDoc};
    int fatalErrors = 0;
};

// The context is the ParsedPage given on registration. Only fatal errors count; lesser ones, which
// the parser gets over by itself, are passed by.
void countFatal(void* context, xmlErrorPtr error) {
    if (error->level == XML_ERR_FATAL) {
        ++static_cast<ParsedPage*>(context)->fatalErrors;
    }
}

// Looks at direct children only, so cells of a nested table would not be counted as the row's own.
std::vector<xmlNodePtr> elementChildren(xmlNodePtr parent, const char* name) {
    std::vector<xmlNodePtr> found;
    for (xmlNodePtr child = parent->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, BAD_CAST name)) {
            found.push_back(child);
        }
    }
    return found;
}

// Searches in document order: the node, everything below it, then its following siblings. To stay
// inside one element, pass its children, as the caption lookup does. An empty branch is a null
// node and ends the search there.
xmlNodePtr findElement(xmlNodePtr node, const char* name) {
    for (; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name)) {
            return node;
        }
        if (xmlNodePtr inner = findElement(node->children, name)) {
            return inner;
        }
    }
    return nullptr;
}

// xmlGetProp returns a copy that the caller frees, so the text is converted first. A missing
// attribute gives null, which becomes an empty string and fails the comparison instead of
// crashing.
QString attribute(xmlNodePtr node, const char* name) {
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// Joins the text of everything below the node and drops the line breaks and indentation around the
// inner div.
QString textOf(xmlNodePtr node) {
    xmlChar* value = xmlNodeGetContent(node);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(value)).trimmed();
    xmlFree(value);
    return text;
}

// The line tests pin the bytes; this one checks that they also parse into the intended table. Four
// tasks go in and three rows come out, as the hidden one is left out.
TEST_F(HtmlExportTest, ABrowsersParserReadsOneRowPerTaskWithItsColours) {
    const xml::Document list =
        test::taskList("T", {{"id1", "Work", 0, 16777215}, {"id2", u"Küche"_qs, 200, 0x00FFC8C8}},
                       {{"A", "id1", "Buy paint</BR>for the door"},
                        {"E", "id2", "a<b & <script>c</script>"},
                        {"C", "id2", "hidden", "0"},
                        {"F", "id0", "gone"}});
    const QByteArray bytes = exportList(list);

    ParsedPage page;
    // The handler must be set before parsing and taken away right after: it is libxml2 state that
    // outlasts this test, while the page it points to is a local variable.
    xmlSetStructuredErrorFunc(&page, countFatal);
    // No encoding is passed, so the parser has to go by the charset that the page declares; the ü
    // of the second caption depends on it. NONET keeps it from loading anything over the network.
    page.doc.reset(htmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), "out.html", nullptr,
                                  HTML_PARSE_NONET));
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    ASSERT_NE(page.doc, nullptr);
    EXPECT_EQ(page.fatalErrors, 0);

    // The description contains script tags, which must arrive as text and not as an element.
    EXPECT_EQ(findElement(xmlDocGetRootElement(page.doc.get()), "script"), nullptr);
    xmlNodePtr table = findElement(xmlDocGetRootElement(page.doc.get()), "table");
    ASSERT_NE(table, nullptr);
    const std::vector<xmlNodePtr> rows = elementChildren(table, "tr");
    ASSERT_EQ(rows.size(), 3u);
    struct Expected {
        QString classColor, classText, description, categoryColor, captionColor, caption;
    };
    const std::vector<Expected> expected{
        {"#FF4747", "A", "Buy paintfor the door", "#FFFFFF", "#000000", "Work"},
        {"#404040", u"√"_qs, "a<b & <script>c</script>", "#C8C8FF", "#C80000", u"Küche"_qs},
        {"#000000", "F", "gone", "#0000C8", "#C8C8FF", "Not assigned"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<xmlNodePtr> cells = elementChildren(rows[i], "td");
        ASSERT_EQ(cells.size(), 3u);
        EXPECT_EQ(attribute(cells[0], "bgcolor"), expected[i].classColor);
        EXPECT_EQ(textOf(cells[0]), expected[i].classText);
        EXPECT_EQ(textOf(cells[1]), expected[i].description);
        EXPECT_EQ(attribute(cells[2], "bgcolor"), expected[i].categoryColor);
        // The category cell's colour stands in the font element inside its div, so the search
        // begins at the cell's children.
        xmlNodePtr captionFont = findElement(cells[2]->children, "font");
        ASSERT_NE(captionFont, nullptr);
        EXPECT_EQ(attribute(captionFont, "color"), expected[i].captionColor);
        EXPECT_EQ(textOf(cells[2]), expected[i].caption);
    }
}

struct FailureCase {
    const char* name;
    QByteArray xml;
    QString message;
};

// Failed cases are then printed by name and not as a dump of their XML.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

// Takes WithParamInterface and not TestWithParam, because HtmlExportTest already derives from Test
// and a second Test base would be ambiguous.
class HtmlExportFailure : public HtmlExportTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HtmlExportFailure, ShowsTheMessageKeepsTheEarlierExportAndLeavesTheListAlone) {
    const FailureCase& c = GetParam();
    // The steps and checks are in failingExport; the lambda hands it this format's export and
    // drops the returned page.
    test::failingExport(t, c.xml, c.message, target, [&](const auto& list) { exportList(list); });
}

// A complete task placed before the faulty one, so the export fails at its second row and not
// before it has done any work.
const QByteArray goodTask =
    "<TASK><Class>A</Class><CategoryID>id0</CategoryID><Description>first</Description>"
    "<isVisible>1</isVisible></TASK>";

// Each case lacks one thing the export needs, and the message names it after the common prefix. An
// empty class text is an error that ends the export, unlike an unknown letter, which only shows a
// message and goes on.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlExportFailure,
    ::testing::Values(
        FailureCase{"NoRootElement", "<Other><Title/><TASKS/></Other>",
                    "HTML-Export-Error: The document has no root element VexoTaskList."},
        FailureCase{"NoTitleElement", "<VexoTaskList><TASKS/></VexoTaskList>",
                    "HTML-Export-Error: The element VexoTaskList has no child element Title."},
        FailureCase{"NoTasksElement", "<VexoTaskList><Title>T</Title></VexoTaskList>",
                    "HTML-Export-Error: The element VexoTaskList has no child element TASKS."},
        FailureCase{
            "TaskWithoutIsVisible",
            "<VexoTaskList><Title>T</Title><TASKS>" + goodTask +
                "<TASK><Class>B</Class><CategoryID>id0</CategoryID><Description>x</Description></TASK>"
                "</TASKS></VexoTaskList>",
            "HTML-Export-Error: The element TASK has no child element isVisible."},
        FailureCase{"EmptyClassText",
                    "<VexoTaskList><Title>T</Title><TASKS>" + goodTask +
                        "<TASK><Class/><CategoryID>id0</CategoryID><Description>x</Description>"
                        "<isVisible>1</isVisible></TASK></TASKS></VexoTaskList>",
                    "HTML-Export-Error: Invalid procedure call or argument: the class text is empty."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(HtmlExportTest, TargetsThatCannotBeCreatedShowTheMessageAndChangeNothing) {
    const xml::Document list = test::taskList("T", {}, {{"A", "id0", "x"}});
    QDir(t.dir()).mkdir("folder");
    QDir(t.dir()).mkdir("locked");
    test::ReadOnlyFolder locked(t.path("locked"));
    // An account that may write in spite of the permissions would make the "locked" case
    // meaningless, so the test stops here instead.
    ASSERT_TRUE(locked.isEffective());
    // A folder in place of the file, a parent folder that does not exist, and a folder that takes
    // no new files. Each must give exactly one message.
    for (const QString& path : {t.path("folder"), t.path("missing/out.html"), t.path("locked/out.html")}) {
        t.messages.clear();
        t.messages.expect(MessageAnswer::Ok);
        showExportResult(*findExportFormat("html"), exportHTML(list, t.categories, t.classes, path, t.clock),
                         t.messages);
        ASSERT_EQ(t.messages.shown().size(), 1u);
        EXPECT_TRUE(t.messages.texts().at(0).startsWith("HTML-Export-Error: The file "))
            << path.toStdString();
    }
    // The failed attempts must leave no traces: no partial or temporary file in either folder, and
    // the missing parent folder not created.
    EXPECT_TRUE(QDir(t.path("folder")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(t.path("missing")));
    EXPECT_TRUE(QDir(t.path("locked")).isEmpty());
}

} // namespace
