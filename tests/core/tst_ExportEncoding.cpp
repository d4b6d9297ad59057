/*
 * Checks how the text, HTML and iCalendar exports write characters at and beyond the edge of
 * ISO-8859-1. One list carries the same boundary string as title, category caption and
 * description, is exported in each format, and the file is compared byte for byte. A second test
 * covers characters outside the BMP in the title and in the date. Categories must be loaded from
 * the list before an export, since captions are looked up there.
 */
#include "export/ExportFormats.h"
#include "export/HtmlExport.h"
#include "export/IcsExport.h"
#include "export/TextExport.h"
#include "support/TaskListFixture.h"
#include "support/TestDoubles.h"

#include <gtest/gtest.h>

using namespace vexo;
using test::readFile;

namespace {

// The last character that ISO-8859-1 holds (U+00FF, the byte FF) and the first it does not
// (U+0100), in every text that a writer takes from the list.
const QString boundary = u"x\u00FF\u0100y"_qs;

// The fixed parts of the page, here and below, are joined with the variable ones into a whole
// expected file, so every space and CRLF counts.
const QByteArray htmlTop = "<html>\r\n"
                           "<head>\r\n"
                           "<title>VexoDODO</title>\r\n"
                           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\r\n"
                           "</head>\r\n"
                           "<body bgcolor=\"#FFFFFF\" text=\"#000000\">\r\n"
                           "<p><font face=\"Arial, Helvetica, sans-serif\">VexoTODO Task List</font></p>\r\n";
const QByteArray htmlTableStart =
    "<table width=\"100%\" border=\"0\" cellspacing=\"1\" cellpadding=\"3\" bgcolor=\"#000000\">\r\n";

QByteArray htmlTitleLine(const QByteArray& title) {
    return "<p><font face=\"Arial, Helvetica, sans-serif\">Title: <b>" + title + "</b></font></p>\r\n";
}

QByteArray htmlEnd(const QByteArray& date) {
    return "</table>\r\n<p><font face=\"Arial, Helvetica, sans-serif\">Date: <i>" + date +
           "</i></font></p>\r\n</body>\r\n</html>\r\n";
}

struct WriterCase {
    const char* name;
    QByteArray expected;
};

// GoogleTest finds this overload by its name and prints the case name in place of the expected
// bytes.
void PrintTo(const WriterCase& c, std::ostream* out) {
    *out << c.name;
}

class LatinBoundary : public ::testing::TestWithParam<WriterCase> {
protected:
    QByteArray exportAs(const char* format) {
        // One category and one visible task of class A. The category's text colour is 0 and its
        // background 0x00FFFFFF, which appear in the HTML as #000000 and #FFFFFF. The last field,
        // 200829, comes out as DTSTAMP in the calendar.
        const xml::Document list = test::taskList(boundary, {{"id1", boundary, 0, 0x00FFFFFF}},
                                                  {{"A", "id1", boundary, "1", "200829"}});
        t.categories.setCategoriesDOMElement(list);
        const QString target = t.path("out");
        if (qstrcmp(format, "text") == 0) {
            showExportResult(*findExportFormat("text"), exportText(list, t.categories, target), t.messages);
        } else if (qstrcmp(format, "html") == 0) {
            showExportResult(*findExportFormat("html"),
                             exportHTML(list, t.categories, t.classes, target, t.clock), t.messages);
        } else {
            // Any name other than "text" and "html" ends up here, so a new format needs its own
            // branch.
            showExportResult(*findExportFormat("ics"), exportICS(list, t.categories, target), t.messages);
        }
        return readFile(target);
    }

    test::TestContext t;
};

// U+00FF is written as the byte FF in all three formats. U+0100 becomes "?" in text and calendar
// files, but the reference &#256; in HTML, so nothing is lost there. An export that succeeds shows
// no message.
TEST_P(LatinBoundary, TheLastSingleByteCharacterIsItsByteAndTheNextOneIsNot) {
    EXPECT_EQ(exportAs(GetParam().name), GetParam().expected);
    EXPECT_TRUE(t.messages.shown().empty());
}

// In these literals \xFF ends only because "?" or "&" follows. A hex digit or a letter from A to F
// right after it would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Writers, LatinBoundary,
    ::testing::Values(
        WriterCase{"text", "[A] x\xFF?y\r\nx\xFF?y\r\n\r\n"},
        WriterCase{"html",
                   htmlTop + htmlTitleLine("x\xFF&#256;y") + htmlTableStart +
                       "  <tr> \r\n"
                       "    <td width=\"30\" bgcolor=\"#FF4747\"> \r\n"
                       "      <div align=\"center\"><font face=\"Arial, Helvetica, sans-serif\"><b><font "
                       "color=\"#FFFFFF\">A</font></b></font></div>\r\n"
                       "    </td>\r\n"
                       "    <td bgcolor=\"#FFFFFF\"><font face=\"Arial, Helvetica, sans-serif\">"
                       "x\xFF&#256;y</font></td>\r\n"
                       "    <td width=\"120\" bgcolor=\"#FFFFFF\"> \r\n"
                       "      <div align=\"center\"><font face=\"Arial, Helvetica, sans-serif\" "
                       "color=\"#000000\">x\xFF&#256;y</font></div>\r\n"
                       "    </td>\r\n"
                       "  </tr>\r\n" +
                       htmlEnd("09.02.2008")},
        WriterCase{"ics", "BEGIN:VCALENDAR\r\nVERSION\r\n :2.0\r\n"
                          "PRODID\r\n :-//Mozilla.org/NONSGML Mozilla Calendar V1.0//EN\r\n"
                          "BEGIN:VTODO\r\nUID\r\n :uid1\r\n"
                          "SUMMARY\r\n :x\xFF?y\r\nDESCRIPTION\r\n :x\xFF?y\r\nCATEGORIES\r\n :x\xFF?y\r\n"
                          "PRIORITY\r\n :1\r\nSTATUS\r\n :NEEDS-ACTION\r\nCLASS\r\n :PRIVATE\r\n"
                          "X-MOZILLA-ALARM-DEFAULT-LENGTH\r\n :0\r\nDTSTAMP\r\n :200829\r\n"
                          "END:VTODO\r\nEND:VCALENDAR\r\n"}),
    [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

// A short date format of the user's that holds a character beyond the BMP.
class EmojiDateClock : public test::FixedClock {
public:
    // The emoji is no format letter, so toString() copies it: 9 February gives "09", the emoji and
    // "02".
    QString shortDate(const QDate& d) const override { return d.toString(u"dd \U0001F600 MM"_qs); }
};

// U+1F600 takes two UTF-16 units, D83D and DE00. A writer that went unit by unit would give two
// references, 55357 and 56832, instead of the one expected, 128512. The list has no categories and
// no tasks, so the table is empty and the page consists of its fixed parts, title and date.
TEST(HtmlExportEncoding, TheTitleAndTheDateGiveOneReferencePerCharacterBeyondTheBmp) {
    test::TestContext t;
    const EmojiDateClock clock;
    const xml::Document list = test::taskList(u"Trip \U0001F600 plan"_qs, {}, {});
    t.categories.setCategoriesDOMElement(list);
    showExportResult(*findExportFormat("html"),
                     exportHTML(list, t.categories, t.classes, t.path("out.html"), clock), t.messages);
    EXPECT_EQ(readFile(t.path("out.html")),
              htmlTop + htmlTitleLine("Trip &#128512; plan") + htmlTableStart + htmlEnd("09 &#128512; 02"));
}

} // namespace
