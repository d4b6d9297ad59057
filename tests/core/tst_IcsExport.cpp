/*
 * Exports task lists as iCalendar text and checks the result at two levels. Most tests build a
 * list in XML, pass it through the fixture's export helper and compare the Latin-1 bytes line by
 * line, relying on fixed line positions within each component. One test unfolds the same bytes and
 * lets libical parse them, so the values are also checked as a calendar program would read them.
 * The remaining tests give the exporter broken lists or targets it cannot write, and look at the
 * message shown and at what is left on disk.
 */
#include "export/ExportFormats.h"
#include "export/IcsExport.h"
#include "support/ReadOnlyFolder.h"
#include "support/TaskListFixture.h"
#include "support/TestDoubles.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <libical/ical.h>
#include <memory>

using namespace vexo;
using test::FixtureCategory;
using test::FixtureTask;
using test::readFile;

namespace {

// Each property takes two lines, the name and then a folded value line that begins with a space.
// The header is therefore five lines long, and the first component starts at index 5.
const QList<QByteArray> header{"BEGIN:VCALENDAR", "VERSION", " :2.0", "PRODID",
                               " :-//Mozilla.org/NONSGML Mozilla Calendar V1.0//EN"};

// Holds the context and target that the tests share. The target is initialised from the context,
// so the context has to stay declared first.
class IcsExportTest : public ::testing::Test {
protected:
    QByteArray exportList(const xml::Document& list) {
        // Categories are loaded only when the root element exists. A document without it still
        // reaches the exporter, which then has to report the missing root itself.
        if (!list.selectSingleNode("VexoTaskList").isNull()) {
            t.categories.setCategoriesDOMElement(list);
        }
        // The export is an argument of this call, so it has finished before the result is shown
        // and before the target is read back.
        showExportResult(*findExportFormat("ics"), exportICS(list, t.categories, target), t.messages);
        return readFile(target);
    }

    test::TestContext t;
    QString target = t.path("out.ics");
};

// The twenty lines of one component.
QList<QByteArray> todo(const QByteArray& uid, const QByteArray& summary, const QByteArray& description,
                       const QByteArray& category, const QByteArray& priority, const QByteArray& status,
                       const QByteArray& stamp) {
    return {"BEGIN:VTODO",   "UID",         " :" + uid,         "SUMMARY",
            " :" + summary,  "DESCRIPTION", " :" + description, "CATEGORIES",
            " :" + category, "PRIORITY",    " :" + priority,    "STATUS",
            " :" + status,   "CLASS",       " :PRIVATE",        "X-MOZILLA-ALARM-DEFAULT-LENGTH",
            " :0",           "DTSTAMP",     " :" + stamp,       "END:VTODO"};
}

TEST_F(IcsExportTest, ListWithoutVisibleTasksGivesSixLines) {
    // The one task is hidden, so the header is followed directly by the closing line.
    const QByteArray file = exportList(test::taskList("T", {}, {{"A", "id0", "x", "0"}}));
    EXPECT_EQ(test::crlfLines(file), header + QList<QByteArray>{"END:VCALENDAR"});
}

TEST_F(IcsExportTest, HiddenTasksUseUpTheirNumbers) {
    // The number in the UID is the task's position in the whole list, counted from 1. B is hidden
    // but still uses up 2, so C becomes uid3. The id0 task has no entry in the category list and
    // is written as "Not assigned".
    const QByteArray file = exportList(test::taskList("T", {{"id1", "Work"}},
                                                      {{"A", "id1", "first", "1", "200829"},
                                                       {"B", "id1", "hidden", "0"},
                                                       {"C", "id0", "third", "1", "20080209140509_0001"}}));
    const QList<QByteArray> expected =
        header + todo("uid1", "first", "first", "Work", "1", "NEEDS-ACTION", "200829") +
        todo("uid3", "third", "third", "Not assigned", "5", "NEEDS-ACTION", "20080209140509_0001") +
        QList<QByteArray>{"END:VCALENDAR"};
    EXPECT_EQ(test::crlfLines(file), expected);
}

TEST_F(IcsExportTest, PriorityAndStatusFollowTheClass) {
    // The class has to match exactly: "e", "AB" and the empty class all fall back to priority 0,
    // although "E" and "A" have priorities of their own. E is the one class here that gives
    // COMPLETED.
    const std::vector<std::tuple<QString, QByteArray, QByteArray>> cases{
        {"A", "1", "NEEDS-ACTION"}, {"B", "3", "NEEDS-ACTION"},  {"C", "5", "NEEDS-ACTION"},
        {"D", "5", "NEEDS-ACTION"}, {"E", "3", "COMPLETED"},     {"F", "0", "NEEDS-ACTION"},
        {"e", "0", "NEEDS-ACTION"}, {"AB", "0", "NEEDS-ACTION"}, {"", "0", "NEEDS-ACTION"},
    };
    // A class without a priority follows one with a priority: it never takes the earlier value.
    std::vector<FixtureTask> tasks;
    for (const auto& [taskClass, priority, status] : cases) {
        // A class A task, with priority 1, goes in front of each case, so a value carried over
        // from it would show up as 1 where 0 is expected.
        tasks.push_back({"A", "id0", "before"});
        tasks.push_back({taskClass, "id0", "x"});
    }
    const QList<QByteArray> lines = test::crlfLines(exportList(test::taskList("T", {}, tasks)));
    // Nine cases make 18 tasks, hence 5 + 360 + 1 = 366 lines. The check is fatal because the
    // indexing below needs all of them.
    ASSERT_EQ(lines.size(), 5 + 20 * static_cast<int>(tasks.size()) + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [taskClass, priority, status] = cases[i];
        SCOPED_TRACE(taskClass.toStdString());
        const int component = 5 + 20 * static_cast<int>(2 * i + 1);
        EXPECT_EQ(lines.at(component + 10), " :" + priority);
        EXPECT_EQ(lines.at(component + 12), " :" + status);
    }
}

TEST_F(IcsExportTest, ValuesAsStoredWithTheLineBreakEscapedInTheDescriptionOnly) {
    const QList<QByteArray> lines = test::crlfLines(exportList(
        test::taskList("T", {{"id1", "Home, garden; \\ more"}},
                       {{"A", "id1", "first line</BR>second, line; \\ </br>", "1", "20080209140509_0001"}})));
    ASSERT_EQ(lines.size(), 26);
    // The summary keeps the break mark as text. In the description the upper-case mark becomes a
    // backslash followed by n, while the lower-case one stays, as do commas, semicolons and
    // backslashes.
    EXPECT_EQ(lines.at(9), " :first line</BR>second, line; \\ </br>");
    EXPECT_EQ(lines.at(11), " :first line\\nsecond, line; \\ </br>");
    EXPECT_EQ(lines.at(13), " :Home, garden; \\ more");
    EXPECT_EQ(lines.at(23), " :20080209140509_0001");
}

// Raw line ends come from a list written by another program (&#10; and &#13; in the file).
TEST_F(IcsExportTest, ALineEndInsideAStoredValueCannotStartACalendarLine) {
    const QList<QByteArray> lines = test::crlfLines(exportList(test::parseXml(
        "<VexoTaskList><Title>T</Title><CATEGORIES><CAT BG=\"0\" FG=\"0\" ID=\"id1\">Home&#10;Work</CAT>"
        "</CATEGORIES><TASKS><TASK><Class>A</Class><CategoryID>id1</CategoryID><CDate>2008&#13;29</CDate>"
        "<Description>x&#13;&#10;END:VTODO&#10;BEGIN:VEVENT&#13;SUMMARY:y&lt;/BR&gt;z&#10;&#10;</Description>"
        "<isVisible>1</isVisible></TASK></TASKS></VexoTaskList>")));
    ASSERT_EQ(lines.size(), 26);
    // A CR LF pair gives one escape, and a lone CR or LF gives one each, so the two LFs at the end
    // give two. This holds for the summary as well, where the </BR> still stays.
    EXPECT_EQ(lines.at(9), " :x\\nEND:VTODO\\nBEGIN:VEVENT\\nSUMMARY:y</BR>z\\n\\n");
    EXPECT_EQ(lines.at(11), " :x\\nEND:VTODO\\nBEGIN:VEVENT\\nSUMMARY:y\\nz\\n\\n");
    EXPECT_EQ(lines.at(13), " :Home\\nWork");
    EXPECT_EQ(lines.at(23), " :2008\\n29");
    // The count compares whole lines, so the END:VTODO text inside the values does not add to it.
    EXPECT_EQ(lines.count("END:VTODO"), 1);
}

TEST_F(IcsExportTest, ForeignCharactersBecomeOneQuestionMarkEach) {
    const QList<QByteArray> lines = test::crlfLines(
        exportList(test::taskList("T", {{"id1", u"Küche €"_qs}}, {{"A", "id1", u"ä € 😀"_qs}})));
    ASSERT_EQ(lines.size(), 26);
    // The file is Latin-1: ä fits as the single byte E4, but the euro sign does not. The emoji
    // takes two UTF-16 units in a QString and must still give one question mark, not two.
    EXPECT_EQ(lines.at(9), " :\xE4 ? ?");
    // The literal is split because the c of "che" is a hex digit and would otherwise be read as
    // part of the \xFC escape.
    EXPECT_EQ(lines.at(13), " :K\xFC"
                            "che ?");
}

TEST_F(IcsExportTest, ListsLongerThan32767TasksAreExportedWhole) {
    // 32767 is the largest signed 16-bit number, so a counter of that width would fail here. Only
    // the first and last tasks are visible, which keeps the output at two components while the
    // last UID still has to reach 32770.
    std::vector<FixtureTask> tasks(32770, FixtureTask{"B", "id0", "t", "0"});
    tasks.front().isVisible = "1";
    tasks.back().isVisible = "1";
    tasks.back().description = "last";
    const QList<QByteArray> lines = test::crlfLines(exportList(test::taskList("T", {}, tasks)));
    ASSERT_EQ(lines.size(), 5 + 40 + 1);
    EXPECT_EQ(lines.at(5 + 2), " :uid1");
    EXPECT_EQ(lines.at(25 + 2), " :uid32770");
    EXPECT_EQ(lines.at(25 + 4), " :last");
    EXPECT_EQ(lines.last(), "END:VCALENDAR");
}

// What a calendar program reads: the lines unfolded, then parsed.
QByteArray unfold(const QByteArray& bytes) {
    // Removing each CR LF and the space after it joins a name to its value: "UID", then " :uid1",
    // becomes "UID:uid1".
    QByteArray result = bytes;
    return result.replace("\r\n ", "");
}

// The priority starts at -1 so that a missing property can be told from an exported priority of 0.
struct Todo {
    QString uid, summary, description, categories, status;
    int priority = -1;
    QStringList errors;
};

// The complaints that the parser stores in the component it read.
void xLicErrors(icalcomponent* component, QStringList& errors) {
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        errors << QString::fromUtf8(icalproperty_get_xlicerror(p));
    }
}

std::vector<Todo> readCalendar(const QByteArray& latin1) {
    // The exported bytes are Latin-1, so they are converted to UTF-8 before parsing, and the
    // values read back are decoded as UTF-8.
    const QByteArray utf8 = QString::fromLatin1(unfold(latin1)).toUtf8();
    std::unique_ptr<icalcomponent, decltype(&icalcomponent_free)> calendar(
        icalparser_parse_string(utf8.constData()), icalcomponent_free);
    // A fatal assertion cannot be used in a function that returns a value. A failed parse is
    // recorded here, and the empty result then stops the caller at its size check.
    EXPECT_NE(calendar, nullptr);
    std::vector<Todo> todos;
    if (!calendar) {
        return todos;
    }
    QStringList calendarErrors;
    xLicErrors(calendar.get(), calendarErrors);
    EXPECT_EQ(calendarErrors, QStringList{});
    EXPECT_EQ(icalcomponent_isa(calendar.get()), ICAL_VCALENDAR_COMPONENT);
    EXPECT_STREQ(
        icalproperty_get_version(icalcomponent_get_first_property(calendar.get(), ICAL_VERSION_PROPERTY)),
        "2.0");
    EXPECT_STREQ(
        icalproperty_get_prodid(icalcomponent_get_first_property(calendar.get(), ICAL_PRODID_PROPERTY)),
        "-//Mozilla.org/NONSGML Mozilla Calendar V1.0//EN");
    // Equal counts mean that the calendar holds no component of another kind.
    EXPECT_EQ(icalcomponent_count_components(calendar.get(), ICAL_ANY_COMPONENT),
              icalcomponent_count_components(calendar.get(), ICAL_VTODO_COMPONENT));
    for (icalcomponent* c = icalcomponent_get_first_component(calendar.get(), ICAL_VTODO_COMPONENT);
         c != nullptr; c = icalcomponent_get_next_component(calendar.get(), ICAL_VTODO_COMPONENT)) {
        // Gives a null string when the property is missing, otherwise the value in its iCalendar
        // form, with escapes still in place.
        auto text = [c](icalproperty_kind kind) {
            icalproperty* p = icalcomponent_get_first_property(c, kind);
            return p == nullptr ? QString() : QString::fromUtf8(icalproperty_get_value_as_string(p));
        };
        Todo todo{text(ICAL_UID_PROPERTY),
                  text(ICAL_SUMMARY_PROPERTY),
                  text(ICAL_DESCRIPTION_PROPERTY),
                  text(ICAL_CATEGORIES_PROPERTY),
                  text(ICAL_STATUS_PROPERTY),
                  -1,
                  {}};
        if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_PRIORITY_PROPERTY)) {
            todo.priority = icalproperty_get_priority(p);
        }
        if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_DESCRIPTION_PROPERTY)) {
            // Replaces the escaped form with the decoded text, so that \n in the file becomes a
            // real line break that the test can compare.
            todo.description = QString::fromUtf8(icalproperty_get_description(p));
        }
        xLicErrors(c, todo.errors);
        todos.push_back(todo);
    }
    return todos;
}

TEST_F(IcsExportTest, ACalendarParserReadsOneTodoPerTaskWithItsValues) {
    // The four tasks cover a listed category, a hidden task, id0, and id9, which is not in the
    // category list. id9 gives "Not available", as distinct from "Not assigned" for id0.
    const QByteArray file =
        exportList(test::taskList("T", {{"id1", u"Küche"_qs}},
                                  {{"A", "id1", "Buy paint</BR>for the door", "1", "200829"},
                                   {"B", "id1", "hidden", "0"},
                                   {"E", "id0", "Tax return", "1", "20080209140509_0001"},
                                   {"F", "id9", "gone", "1", "20081231"}}));
    const std::vector<Todo> todos = readCalendar(file);
    // Has to be fatal, since the loop below uses the same index for the three expected entries.
    ASSERT_EQ(todos.size(), 3u);
    struct Expected {
        QString uid, summary, description, categories, status;
        int priority;
        int stampComplaints;
    };
    const std::vector<Expected> expected{
        {"uid1", "Buy paint</BR>for the door", "Buy paint\nfor the door", u"Küche"_qs, "NEEDS-ACTION", 1, 1},
        {"uid3", "Tax return", "Tax return", "Not assigned", "COMPLETED", 3, 1},
        // An eight-digit stamp happens to be an iCalendar date.
        {"uid4", "gone", "gone", "Not available", "NEEDS-ACTION", 0, 0},
    };
    for (std::size_t i = 0; i < todos.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(todos[i].uid, expected[i].uid);
        EXPECT_EQ(todos[i].summary, expected[i].summary);
        EXPECT_EQ(todos[i].description, expected[i].description);
        EXPECT_EQ(todos[i].categories, expected[i].categories);
        EXPECT_EQ(todos[i].status, expected[i].status);
        EXPECT_EQ(todos[i].priority, expected[i].priority);
        // The creation stamp as stored is no iCalendar date-time: the one complaint.
        EXPECT_EQ(todos[i].errors.size(), expected[i].stampComplaints)
            << todos[i].errors.join(" | ").toStdString();
        // The count alone would accept a complaint about some other property, so each one must
        // also name DTSTAMP.
        for (const QString& error : todos[i].errors) {
            EXPECT_TRUE(error.contains("DTSTAMP")) << error.toStdString();
        }
    }
}

// The name also becomes part of the test's name, so it must be unique and consist of letters,
// digits or underscores.
struct FailureCase {
    const char* name;
    QByteArray xml;
    QString message;
};

// GoogleTest finds this function through the parameter's namespace and prints the short name
// instead of the object's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class IcsExportFailure : public IcsExportTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(IcsExportFailure, ShowsTheMessageKeepsTheEarlierExportAndLeavesTheListAlone) {
    const FailureCase& c = GetParam();
    // The lambda discards the bytes that exportList returns, as this test is about the message and
    // the side effects.
    test::failingExport(t, c.xml, c.message, target, [&](const auto& list) { exportList(list); });
}

// Placed before the faulty task in two cases, so that the exporter meets a complete, visible task
// before the one that makes it fail.
const QByteArray goodTask = "<TASK><Class>A</Class><CategoryID>id0</CategoryID><CDate>1</CDate>"
                            "<Description>first</Description><isVisible>1</isVisible></TASK>";

INSTANTIATE_TEST_SUITE_P(
    Cases, IcsExportFailure,
    ::testing::Values(FailureCase{"NoRootElement", "<Other><TASKS/></Other>",
                                  "ICS-Export-Error: The document has no root element VexoTaskList."},
                      FailureCase{"NoTasksElement", "<VexoTaskList><Title>T</Title></VexoTaskList>",
                                  "ICS-Export-Error: The element VexoTaskList has no child element TASKS."},
                      FailureCase{"TaskWithoutIsVisible",
                                  "<VexoTaskList><TASKS>" + goodTask +
                                      "<TASK><Class>B</Class><CategoryID>id0</CategoryID><CDate>1</CDate>"
                                      "<Description>x</Description></TASK></TASKS></VexoTaskList>",
                                  "ICS-Export-Error: The element TASK has no child element isVisible."},
                      FailureCase{
                          "VisibleTaskWithoutCDate",
                          "<VexoTaskList><TASKS>" + goodTask +
                              "<TASK><Class>B</Class><CategoryID>id0</CategoryID><Description>x</Description>"
                              "<isVisible>1</isVisible></TASK></TASKS></VexoTaskList>",
                          "ICS-Export-Error: The element TASK has no child element CDate."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(IcsExportTest, TargetsThatCannotBeCreatedShowTheMessageAndChangeNothing) {
    const xml::Document list = test::taskList("T", {}, {{"A", "id0", "x"}});
    QDir(t.dir()).mkdir("folder");
    QDir(t.dir()).mkdir("locked");
    test::ReadOnlyFolder locked(t.path("locked"));
    // If the folder could still be written to, the third path below would succeed and the loop
    // would fail for a reason unrelated to the exporter.
    ASSERT_TRUE(locked.isEffective());
    // The targets are an existing folder, a file whose parent folder does not exist, and a file in
    // a read-only folder.
    for (const QString& path : {t.path("folder"), t.path("missing/out.ics"), t.path("locked/out.ics")}) {
        // Clearing first makes the count of one below apply to this path alone.
        t.messages.clear();
        t.messages.expect(MessageAnswer::Ok);
        // Calls the exporter directly because exportList writes only to the fixture's own target.
        showExportResult(*findExportFormat("ics"), exportICS(list, t.categories, path), t.messages);
        ASSERT_EQ(t.messages.shown().size(), 1u);
        EXPECT_TRUE(t.messages.texts().at(0).startsWith("ICS-Export-Error: The file ")) << path.toStdString();
    }
    // Neither folder may have gained a file, not even a partial one, and the missing parent must
    // not have been created.
    EXPECT_TRUE(QDir(t.path("folder")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(t.path("missing")));
    EXPECT_TRUE(QDir(t.path("locked")).isEmpty());
}

} // namespace
