/*
 * Checks the iCalendar export at two levels. The first tests call the folding, escaping and
 * stamp-reading functions directly with tables of input and expected output. The later ones write
 * a task list to disk, run the whole export command on it and let libical, an independent reader,
 * parse the resulting file. The fixture keeps the exit status and error text of the latest run, so
 * a test must look at them before it exports again. The clock comes from the test context, which
 * makes the time stamps in the file predictable.
 */
#include "app/frmMain.h"
#include "export/ExportCommand.h"
#include "export/IcalExport.h"
#include "support/BoardFixtures.h"
#include "support/ReadOnlyFolder.h"
#include "support/TaskListFixture.h"
#include "support/TestDoubles.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <ctime>
#include <gtest/gtest.h>
#include <libical/ical.h>
#include <memory>
#include <sstream>

using namespace vexo;
using test::readFile;

namespace {

// decode() converts only when its result becomes a QString, so the text must be built before
// hasError() can tell anything. A character cut by a fold shows at the latest on the next line,
// where a continuation octet follows the leading space.
bool isUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Joins folded lines again, as a reader does.
QByteArray unfolded(const QByteArray& lines) {
    // Works on a copy because replace() changes its object. One space goes with each line break,
    // so a space of the value itself that lands right after a fold survives.
    QByteArray joined = lines;
    return joined.replace("\r\n ", "");
}

TEST(Ical, ContentLinesFoldAtSeventyFiveOctetsWithoutSplittingACharacter) {
    const QByteArray values[] = {
        QByteArray(200, 'x'),
        QString(100, QChar(0xE4)).toUtf8(),                // two octets each
        QString(40, QChar(0x20AC)).toUtf8(),               // three octets each
        QString::fromUtf8("a😀b😀c😀").repeated(20).toUtf8(), // four octets each, at every offset
        QByteArray(70, 'y') + QString(3, QChar(0x20AC)).toUtf8(),
        QByteArray(75 - 8, 'z'), // "SUMMARY:" plus this is exactly 75 octets: no fold
        QByteArray(),
    };
    // Each value must satisfy the line rules and also come back unchanged. Length checks alone
    // would not notice lost or doubled octets.
    for (const QByteArray& value : values) {
        SCOPED_TRACE(value.toStdString());
        QByteArray out;
        ical::appendContentLine(out, "SUMMARY", value);
        ASSERT_TRUE(out.endsWith("\r\n"));
        const QList<QByteArray> lines = test::crlfLines(out);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_LE(lines[i].size(), 75);
            EXPECT_TRUE(isUtf8(lines[i])) << "line " << i << " splits a character";
            // A leading space marks a continuation, so the first line must not have one and each
            // later line must.
            EXPECT_EQ(i > 0, lines[i].startsWith(' '));
            // A character has at most four octets, so one that no longer fits leaves at most three
            // unused: 75 - 3 = 72. The last line is exempt because it holds whatever remains.
            EXPECT_TRUE(i + 1 == lines.size() || lines[i].size() >= 72) << "folds no earlier than needed";
        }
        EXPECT_EQ(unfolded(out), "SUMMARY:" + value + "\r\n");
    }
    // The loop above would also accept this value in two lines. Here "SUMMARY:" (8) plus 67 gives
    // 75 octets, which must stay on one line.
    QByteArray exact;
    ical::appendContentLine(exact, "SUMMARY", QByteArray(67, 'z'));
    EXPECT_EQ(test::crlfLines(exact).size(), 1);
}

TEST(Ical, TextValuesAreEscaped) {
    // The backslashes are doubled again for C++: the first result is really a\\b\;c\,d. CR LF
    // counts as one break, not two, and only the upper-case </BR> is a break. The tab is the one
    // control character kept as it is.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"a\\b;c,d", "a\\\\b\\;c\\,d"},
        {"one</BR>two", "one\\ntwo"},
        {"one\r\ntwo\rthree\nfour", "one\\ntwo\\nthree\\nfour"},
        {"</br> stays", "</br> stays"},
        {"tab\tkept, bell\x07 and del\x7F left out", "tab\tkept\\, bell and del left out"},
        {"\xC3\xA4 \xE2\x82\xAC", "\xC3\xA4 \xE2\x82\xAC"},
        {"", ""},
    };
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(ical::escapeText(text), escaped) << text.toStdString();
    }
}

TEST(Ical, CreationStampsGiveTheirMomentWhereTheyNameOneDay) {
    // Without leading zeros a date has six to eight digits, and seven can be split in two ways.
    // 2008311 can only be 11 March, as there is no month 31. 2008105 is expected as 5 October, so
    // a split into month 1 and day 05 does not count as a second reading. Impossible dates or
    // times give no moment at all, even if the other half is valid.
    const std::pair<QByteArray, std::optional<QDateTime>> cases[] = {
        {"20080209140509_0001", QDateTime(QDate(2008, 2, 9), QTime(14, 5, 9))},
        {"20080209140509_12345", QDateTime(QDate(2008, 2, 9), QTime(14, 5, 9))},
        {"200829", QDate(2008, 2, 9).startOfDay()},
        {"20081231", QDate(2008, 12, 31).startOfDay()},
        {"20080209", QDate(2008, 2, 9).startOfDay()},
        {"2008311", QDate(2008, 3, 11).startOfDay()},
        {"2008105", QDate(2008, 10, 5).startOfDay()},
        {"2008111", std::nullopt}, // 11 January or 1 November
        {"2008129", std::nullopt}, // 29 January or 12 December
        {"200800", std::nullopt},
        {"20081332", std::nullopt},
        {"20080230140509_0001", std::nullopt},
        {"20080209250000_0001", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [stamp, moment] : cases) {
        EXPECT_EQ(ical::creationTime(stamp), moment) << stamp.toStdString();
    }
}

// What libical makes of a file: its VTODOs by UID, and every complaint it noted.
struct ParsedCalendar {
    std::unique_ptr<icalcomponent, decltype(&icalcomponent_free)> calendar{nullptr, icalcomponent_free};
    QStringList complaints;
    // The pointers lead into the tree that calendar owns and are valid only as long as it lives.
    // Keep the ParsedCalendar in a variable while using them.
    QHash<QString, icalcomponent*> todos;
};

// libical does not give up on a faulty line but notes it as an X-LIC-ERROR property in the
// component concerned, so nested components must be searched too. Each component keeps its own
// iteration position, so the recursion into c leaves the outer loop where it was.
void collectComplaints(icalcomponent* component, QStringList& complaints) {
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        complaints << QString::fromUtf8(icalproperty_get_xlicerror(p));
    }
    for (icalcomponent* c = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); c != nullptr;
         c = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        collectComplaints(c, complaints);
    }
}

ParsedCalendar parse(const QByteArray& bytes) {
    ParsedCalendar parsed;
    parsed.calendar.reset(icalparser_parse_string(bytes.constData()));
    if (!parsed.calendar) {
        return parsed;
    }
    icalcomponent* calendar = parsed.calendar.get();
    // Must run before the complaints are collected: it writes its findings into the tree as
    // further X-LIC-ERROR properties, which is why its return value can be ignored.
    icalrestriction_check(calendar);
    collectComplaints(calendar, parsed.complaints);
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT); c != nullptr;
         c = icalcomponent_get_next_component(calendar, ICAL_VTODO_COMPONENT)) {
        // A second task with the same UID would replace the first, so the size checks in the tests
        // also prove that the UIDs differ.
        parsed.todos.insert(QString::fromUtf8(icalcomponent_get_uid(c)), c);
    }
    return parsed;
}

QString textOf(icalcomponent* todo, icalproperty_kind kind) {
    icalproperty* p = icalcomponent_get_first_property(todo, kind);
    // The marker keeps an absent property distinct from one with an empty value.
    return p == nullptr ? QStringLiteral("<none>") : QString::fromUtf8(icalproperty_get_value_as_string(p));
}

QDateTime utcOf(icaltimetype time) {
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function that
    // returns void. Months count from 1 in libical as in QDate, so the fields need no shift.
    EXPECT_TRUE(icaltime_is_utc(time));
    return QDateTime(QDate(time.year, time.month, time.day), QTime(time.hour, time.minute, time.second),
                     Qt::UTC);
}

class IcalExportTest : public ::testing::Test {
protected:
    // Writes the list, runs the command as the command line would and returns the bytes found at
    // target. Each call overwrites list.xml, status and errors; a test that wants another
    // destination sets target first.
    QByteArray exportList(const QByteArray& listXml) {
        const QString list = test::writeFile(t.path("list.xml"), listXml);
        std::ostringstream out;
        std::ostringstream err;
        status = ExportCommand::run({list, "--format", "ical", "--output", target}, t.clock, out, err);
        errors = err.str();
        return readFile(target);
    }

    // Must stay before target, whose initial value is built from it.
    test::TestContext t;
    QString target = t.path("out.ics");
    int status = -1;
    std::string errors;
};

TEST_F(IcalExportTest, AStrictReaderTakesEveryFieldAsWritten) {
    const QByteArray categories = R"(<CAT ID="id1" FG="0" BG="16777215">Work, home; more</CAT>)";
    // Each repetition has 17 octets, so the text comes to 12 * 17 + 3 = 207 and has to be folded,
    // with characters of one, two and four octets near the folds.
    const QString longText = QString::fromUtf8("Ünïcödé 😀 ").repeated(12) + "end";
    const QByteArray file =
        test::listXml(test::taskXml({"A", "id1", "Buy paint</BR>for the door; and \\ more, too"}) +
                          test::taskXml({"E", "id0", longText, "1", "20080209140509_0001"}) +
                          test::taskXml({"C", "id1", "hidden", "0"}) +
                          test::taskXml({"D", "id9", "<b>&amp;</b>", "1", "2008111"}),
                      categories);
    const QByteArray bytes = exportList(file);
    ASSERT_EQ(status, ExportCommand::exitSuccess) << errors;
    EXPECT_TRUE(isUtf8(bytes));
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    for (const QByteArray& line : test::crlfLines(bytes)) {
        EXPECT_LE(line.size(), 75);
    }

    const ParsedCalendar parsed = parse(bytes);
    ASSERT_TRUE(parsed.calendar);
    EXPECT_EQ(parsed.complaints, QStringList{});
    EXPECT_EQ(textOf(parsed.calendar.get(), ICAL_VERSION_PROPERTY), "2.0");
    // Four tasks went in; the one written with "0" is hidden and must not appear.
    ASSERT_EQ(parsed.todos.size(), 3);

    const QDateTime exportTime = QDateTime(t.clock.date, t.clock.time).toUTC();
    int done = 0;
    // The hash has no fixed order, so the tasks are told apart by their summary.
    for (icalcomponent* todo : parsed.todos) {
        EXPECT_TRUE(QString::fromUtf8(icalcomponent_get_uid(todo)).startsWith("vexotodo-"));
        EXPECT_EQ(utcOf(icalcomponent_get_dtstamp(todo)), exportTime);
        const QString summary = QString::fromUtf8(icalcomponent_get_summary(todo));
        const QString description = QString::fromUtf8(icalcomponent_get_description(todo));
        if (summary == "Buy paint") {
            // The summary holds only the first line of the text, the description all of it, with
            // the break and the escaped characters restored.
            EXPECT_EQ(description, "Buy paint\nfor the door; and \\ more, too");
            // One category whose name contains a comma and a semicolon; unescaped, the comma would
            // split it into two.
            EXPECT_EQ(textOf(todo, ICAL_CATEGORIES_PROPERTY), "Work, home; more");
            EXPECT_EQ(
                icalproperty_get_priority(icalcomponent_get_first_property(todo, ICAL_PRIORITY_PROPERTY)), 1);
            EXPECT_EQ(icalcomponent_get_status(todo), ICAL_STATUS_NEEDSACTION);
            EXPECT_EQ(utcOf(icalproperty_get_created(
                          icalcomponent_get_first_property(todo, ICAL_CREATED_PROPERTY))),
                      QDate(2008, 2, 9).startOfDay().toUTC());
        } else if (summary == longText) {
            ++done;
            EXPECT_EQ(description, longText);
            EXPECT_EQ(textOf(todo, ICAL_CATEGORIES_PROPERTY), "<none>");
            EXPECT_EQ(icalcomponent_get_status(todo), ICAL_STATUS_COMPLETED);
            EXPECT_EQ(textOf(todo, ICAL_PERCENTCOMPLETE_PROPERTY), "100");
            EXPECT_EQ(utcOf(icalproperty_get_created(
                          icalcomponent_get_first_property(todo, ICAL_CREATED_PROPERTY))),
                      QDateTime(QDate(2008, 2, 9), QTime(14, 5, 9)).toUTC());
        } else {
            // Any task that matched neither branch above lands here, so this also fails when one
            // of those summaries came out wrong.
            EXPECT_EQ(summary, "<b>&amp;</b>");
            // The list defines no category id9. That differs from id0 above, which leaves the
            // property out.
            EXPECT_EQ(textOf(todo, ICAL_CATEGORIES_PROPERTY), "Not available");
            EXPECT_EQ(textOf(todo, ICAL_PRIORITY_PROPERTY), "9");
            EXPECT_EQ(textOf(todo, ICAL_CREATED_PROPERTY), "<none>"); // 2008111 names no single day
        }
    }
    EXPECT_EQ(done, 1);
}

// Task apps read 1-4 as high, 5 as medium, 6-9 as low; a done task's earlier class is not
// known to the file, so it names none. An empty text leaves its properties out.
TEST_F(IcalExportTest, PrioritiesReadAsTheClassesAndEmptyTextsAreLeftOut) {
    const QByteArray file =
        test::listXml(test::taskXml({"A", "id0", "a"}) + test::taskXml({"B", "id0", "b"}) +
                      test::taskXml({"C", "id0", "c"}) + test::taskXml({"D", "id0", "d"}) +
                      test::taskXml({"E", "id0", "e"}) + test::taskXml({"C", "id0", ""}));
    const ParsedCalendar parsed = parse(exportList(file));
    ASSERT_EQ(status, ExportCommand::exitSuccess) << errors;
    EXPECT_EQ(parsed.complaints, QStringList{});
    QStringList priorities;
    for (icalcomponent* todo : parsed.todos) {
        const QString summary = textOf(todo, ICAL_SUMMARY_PROPERTY);
        priorities << summary + '=' + textOf(todo, ICAL_PRIORITY_PROPERTY);
        if (summary == "<none>") {
            EXPECT_EQ(textOf(todo, ICAL_DESCRIPTION_PROPERTY), "<none>");
        }
    }
    // Sorting removes the hash's arbitrary order; "<" comes before the letters, so the task
    // without text is first.
    priorities.sort();
    EXPECT_EQ(priorities, QStringList({"<none>=5", "a=1", "b=5", "c=5", "d=9", "e=<none>"}));
}

// The local time zone for one test; the system reads TZ again at its next conversion.
class TimeZoneScope {
public:
    // The old value is read before it is overwritten. hadZone_ is needed as well because an unset
    // and an empty TZ both read as an empty array, and the destructor must restore the right one.
    explicit TimeZoneScope(const char* zone)
        : saved_(qgetenv("TZ")), hadZone_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneScope() {
        if (hadZone_) {
            qputenv("TZ", saved_);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    // A copy would restore the zone a second time, possibly while the other object still needs its
    // own.
    Q_DISABLE_COPY_MOVE(TimeZoneScope)

private:
    QByteArray saved_;
    bool hadZone_;
};

// Stamps are local times. Where the clocks go back, a time that occurs twice means its first
// occurrence; where they go forward, a time that does not occur has the offset before the change.
TEST_F(IcalExportTest, CreationStampsAreTheirLocalTimesInUtcAlsoOnTheDaysTheClocksChange) {
    // Needs a name: an unnamed temporary would restore the old zone at the end of this line,
    // before the export runs.
    const TimeZoneScope berlin("Europe/Berlin");
    // Berlin is one hour ahead of UTC in winter and two in summer. 02:13:49 on 30 March does not
    // occur; with the winter offset it becomes 01:13:49Z, the same moment as 03:13:49 in summer
    // time. 02:30 on 26 October occurs twice, and the first, still in summer time, is 00:30Z. A
    // bare date means local midnight, which falls on the previous day in UTC.
    const std::pair<const char*, const char*> cases[] = {
        {"20080115120000_0001", "20080115T110000Z"},
        {"20080715120000_0001", "20080715T100000Z"},
        {"20080330013000_0001", "20080330T003000Z"},
        {"20080330021349_0001", "20080330T011349Z"},
        {"20080330031349_0001", "20080330T011349Z"},
        {"20081026013000_0001", "20081025T233000Z"},
        {"20081026023000_0001", "20081026T003000Z"},
        {"20081026033000_0001", "20081026T023000Z"},
        {"20080101003000_0001", "20071231T233000Z"},
        {"20080715", "20080714T220000Z"},
        {"20081026", "20081025T220000Z"},
    };
    QByteArray tasks;
    for (const auto& [stamp, created] : cases) {
        // The stamp also serves as the task's text, so that its CREATED value can be found again
        // by summary.
        tasks += test::taskXml({"A", "id0", QString::fromLatin1(stamp), "1", QString::fromLatin1(stamp)});
    }
    const QByteArray bytes = exportList(test::listXml(tasks));
    ASSERT_EQ(status, ExportCommand::exitSuccess) << errors;
    const ParsedCalendar parsed = parse(bytes);
    ASSERT_EQ(parsed.todos.size(), static_cast<qsizetype>(std::size(cases)));
    QHash<QString, QString> createdBySummary;
    for (icalcomponent* todo : parsed.todos) {
        createdBySummary.insert(QString::fromUtf8(icalcomponent_get_summary(todo)),
                                textOf(todo, ICAL_CREATED_PROPERTY));
    }
    for (const auto& [stamp, created] : cases) {
        EXPECT_EQ(createdBySummary.value(QString::fromLatin1(stamp)), QString::fromLatin1(created)) << stamp;
    }
}

TEST_F(IcalExportTest, TwoExportsOfAnUnchangedListAgreeOnEveryUid) {
    test::TaskSpec unstamped{"A", "id0", "no stamp yet", "1", ""};
    const QByteArray file = test::listXml(test::taskXml({"A", "id0", "same"}) +
                                          test::taskXml({"A", "id0", "same"}) + test::taskXml(unstamped));
    // Reads the UIDs in file order instead of through parse(), whose hash would lose it; the
    // comparisons below thus also cover which task has which UID. It takes single lines, so a UID
    // must fit on one without a fold.
    auto uids = [](const QByteArray& bytes) {
        QStringList found;
        for (const QByteArray& line : test::crlfLines(bytes)) {
            if (line.startsWith("UID:")) {
                found << QString::fromLatin1(line.mid(4));
            }
        }
        return found;
    };
    const QStringList first = uids(exportList(file));
    t.clock.time = t.clock.time.addSecs(61); // a later run stamps the unstamped task otherwise
    const QStringList second = uids(exportList(file));
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(second, first);
    // Two of the tasks are identical in class, category and text, and must still get different
    // UIDs.
    EXPECT_EQ(QSet<QString>(first.begin(), first.end()).size(), 3);

    // The program gives the tasks the same identifiers when it opens the list, and keeps them.
    test::writeDefaultClassesDat(t);
    AppContext context = t.context();
    frmMain program(context);
    program.loadListFile(t.path("list.xml"));
    // Giving identifiers on opening must not count as an edit by the user.
    EXPECT_FALSE(program.listIsChanged());
    EXPECT_EQ(test::identifiersOf(program.listDOM()->serialize()), first);
}

TEST_F(IcalExportTest, ListsWithoutVisibleTasksAndFailures) {
    // Compared octet for octet: a list with nothing to show still gives a complete calendar and
    // counts as a success.
    EXPECT_EQ(exportList(test::listXml(test::taskXml({"A", "id0", "hidden", "0"}))),
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//VexoTODO//NONSGML VexoTODO//EN\r\n"
              "CALSCALE:GREGORIAN\r\nEND:VCALENDAR\r\n");
    EXPECT_EQ(status, ExportCommand::exitSuccess);

    QDir(t.dir()).mkdir("locked");
    test::ReadOnlyFolder locked(t.path("locked"));
    // Some accounts, such as root, may write despite the folder's permissions; the export would
    // then succeed and the checks below would mean nothing.
    ASSERT_TRUE(locked.isEffective());
    target = t.path("locked/out.ics");
    exportList(test::listXml(test::taskXml({})));
    EXPECT_EQ(status, ExportCommand::exitFailure);
    EXPECT_NE(errors.find("Error: ICAL-Export-Error: "), std::string::npos) << errors;
    // A failed export must not leave an empty or partial file behind.
    EXPECT_FALSE(QFileInfo::exists(target));
}

} // namespace
