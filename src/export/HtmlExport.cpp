/*
 * Renders a task list as one HTML page, written piece by piece through a Latin1LineWriter.
 * exportHTML drives it: page top, one table row per visible task, then the closing lines with the
 * date. Texts reach the page through appendShownAsTyped, while fixed markup and colour digits go
 * out directly. Class colours are worked out once for the known letters and reused for every row;
 * other class texts take the slower path through getClassColor, which records notices in a list
 * shared by the whole run.
 */
#include "export/HtmlExport.h"

#include "document/TaskListDocument.h"
#include "document/mdStringMask.h"
#include "export/ExportSupport.h"
#include "model/TaskClasses.h"
#include "platform/Clock.h"
#include "platform/Latin1LineWriter.h"

#include <array>

namespace vexo {

namespace {

constexpr std::int32_t black = 0;

using ColorDigits = std::array<char, 6>;

ColorDigits colorDigits(std::int32_t value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    // The unsigned view lets one comparison catch both cases: -1 becomes 0xFFFFFFFF, which is
    // above the limit just like an oversized positive value.
    const auto bits = static_cast<std::uint32_t>(value);
    ColorDigits digits{'0', '0', '0', '0', '0', '0'};
    // More than six digits (above 0x00FFFFFF, every negative value) gives black.
    if (bits > 0x00FFFFFF) {
        return digits;
    }
    // 0x00BBGGRR becomes RRGGBB.
    for (int byte = 0; byte < 3; ++byte) {
        // The lowest byte is red and comes out first: 0x00112233 yields 33, then 22, then 11, so
        // the digits read 332211.
        const std::uint32_t component = (bits >> (8 * byte)) & 0xFF;
        digits.at(2 * byte) = hex[component >> 4];
        digits.at(2 * byte + 1) = hex[component & 0xF];
    }
    return digits;
}

void writeLine(Latin1LineWriter& out, QByteArrayView line) {
    out.appendLatin1(line);
    out.endLine();
}

enum class LineBreakMarkers { Escape, Keep };

// Appends text so that the page shows it as typed: "&", "<" and ">" become references. In a
// description the line-break markers "</BR>" stay markup, as they are the page's line breaks.
void appendShownAsTyped(Latin1LineWriter& out, QByteArrayView text, LineBreakMarkers markers) {
    static const QByteArray marker = mdStringMask::lineBreakMarker.toLatin1();
    // Start of the run not yet written. Unchanged text goes out in runs: for "a<b" the "a" is
    // written at the "<", then the reference, and "b" by the last call.
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '&' && c != '<' && c != '>') {
            continue;
        }
        // The match is on exact bytes, so a marker in another case, such as "</br>", is escaped
        // like ordinary text.
        if (markers == LineBreakMarkers::Keep && text.sliced(i).startsWith(marker)) {
            // Stops on the marker's last character, since the loop's own increment steps past it.
            // As from stays put, the marker goes out unchanged with the run around it; without the
            // jump its ">" would be escaped.
            i += marker.size() - 1;
            continue;
        }
        // Cutting here cannot split a character: in UTF-8 the bytes of "&", "<" and ">" never
        // occur inside a multi-byte sequence.
        out.appendUtf8(text.sliced(from, i - from));
        out.appendLatin1(c == '&' ? QByteArrayView("&amp;") : c == '<' ? QByteArrayView("&lt;") : "&gt;");
        from = i + 1;
    }
    out.appendUtf8(text.sliced(from));
}

void writePageTop(Latin1LineWriter& out, const QString& title) {
    writeLine(out, "<html>");
    writeLine(out, "<head>");
    writeLine(out, "<title>VexoDODO</title>");
    // The declared charset has to agree with the single-byte output of the writer, or accented
    // letters would show wrongly.
    writeLine(out, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">");
    writeLine(out, "</head>");
    writeLine(out, "<body bgcolor=\"#FFFFFF\" text=\"#000000\">");
    writeLine(out, "<p><font face=\"Arial, Helvetica, sans-serif\">VexoTODO Task List</font></p>");
    out.appendLatin1("<p><font face=\"Arial, Helvetica, sans-serif\">Title: <b>");
    appendShownAsTyped(out, title.toUtf8(), LineBreakMarkers::Escape);
    writeLine(out, "</b></font></p>");
    writeLine(out,
              "<table width=\"100%\" border=\"0\" cellspacing=\"1\" cellpadding=\"3\" bgcolor=\"#000000\">");
}

// The class text is written as the other texts, so that no class a file holds can add markup;
// the done class's "&radic;" is the page's own.
void writeRow(Latin1LineWriter& out, const ColorDigits& classColor, QByteArrayView classText,
              QByteArrayView description, const exportSupport::ExportCategory& category) {
    out.appendLatin1("  <tr> \r\n"
                     "    <td width=\"30\" bgcolor=\"#");
    // The digits carry no terminating zero, so the length has to be passed along.
    out.appendLatin1(QByteArrayView(classColor.data(), classColor.size()));
    out.appendLatin1("\"> \r\n"
                     "      <div align=\"center\"><font face=\"Arial, Helvetica, sans-serif\"><b><font "
                     "color=\"#FFFFFF\">");
    // The reference is written directly because appendShownAsTyped would turn its "&" into "&amp;"
    // and show the letters instead of the sign.
    if (classText == classLetters::doneByte) {
        out.appendLatin1("&radic;");
    } else {
        appendShownAsTyped(out, classText, LineBreakMarkers::Escape);
    }
    out.appendLatin1("</font></b></font></div>\r\n"
                     "    </td>\r\n"
                     "    <td bgcolor=\"#FFFFFF\"><font face=\"Arial, Helvetica, sans-serif\">");
    appendShownAsTyped(out, description, LineBreakMarkers::Keep);
    out.appendLatin1("</font></td>\r\n"
                     "    <td width=\"120\" bgcolor=\"#");
    out.appendLatin1(category.backgroundHtml);
    out.appendLatin1("\"> \r\n"
                     "      <div align=\"center\"><font face=\"Arial, Helvetica, sans-serif\" color=\"#");
    out.appendLatin1(category.foregroundHtml);
    out.appendLatin1("\">");
    appendShownAsTyped(out, category.captionUtf8, LineBreakMarkers::Escape);
    out.appendLatin1("</font></div>\r\n"
                     "    </td>\r\n"
                     "  </tr>");
    out.endLine();
}

using LetterColors = std::array<ColorDigits, TaskClasses::count>;

// The cell colours of the classes A to F, looked up once per export.
LetterColors letterColors(const TaskClasses& classes, QStringList& notices) {
    LetterColors colors;
    for (int index = 0; index < TaskClasses::count; ++index) {
        // Going through getClassColor keeps its rule for F, so the cached colour is black there
        // too and not the table's.
        colors.at(index) = colorDigits(getClassColor(TaskClasses::letter(index), classes, notices));
    }
    return colors;
}

// Only the first character of a class counts. Any other than A to F goes through
// getClassColor, which reports it (and fails on an empty class).
ColorDigits classCellColor(QByteArrayView taskClass, const LetterColors& letters, const TaskClasses& classes,
                           QStringList& notices) {
    // An empty class becomes a zero byte, which fails the range test below and so reaches
    // getClassColor.
    const char first = taskClass.isEmpty() ? '\0' : taskClass.front();
    // "B" gives index 1, and so does any longer text starting with "B".
    if (first >= 'A' && first < 'A' + TaskClasses::count) {
        return letters.at(first - 'A');
    }
    // Nothing is cached on this path, so a class that is out of range adds its notice again for
    // each task that has it.
    return colorDigits(getClassColor(QString::fromUtf8(taskClass), classes, notices));
}

} // namespace

QString colorToHTML(std::int32_t value) {
    const ColorDigits digits = colorDigits(value);
    return QString::fromLatin1(digits.data(), digits.size());
}

std::int32_t getClassColor(const QString& classText, const TaskClasses& classes, QStringList& notices) {
    const int index = TaskClasses::classIndex(classText);
    // Tested before the range check, which would otherwise report F as out of range because it
    // lies beyond the done class.
    if (index == TaskClasses::deleteIndex) {
        return black; // the class table's colour of F is not used here
    }
    if (index < 0 || index > TaskClasses::doneIndex) {
        notices.append(QStringLiteral("Error in frmExport.getClassColor: Index out of range. "));
        return black;
    }
    return classes.color(index);
}

ExportResult exportHTML(const xml::Document& exportDOM, const CategoryTable& categories,
                        const TaskClasses& classes, const QString& targetPath, const Clock& clock) {
    // Declared outside the callback so that notices gathered before a failure still reach the
    // result.
    QStringList notices;
    ExportResult result = exportResultOf([&] {
        // Root and title are read before the writer is created, so a document lacking either fails
        // before any output begins.
        const xml::Node root = exportDOM.requireChild(tags::root);
        const QString title = root.requireChild(tags::title).text();
        Latin1LineWriter out(targetPath, Latin1LineWriter::Unmappable::CharacterReference);
        writePageTop(out, title);
        exportSupport::CategoryLooks looks(categories);
        const LetterColors letters = letterColors(classes, notices);
        exportSupport::forEachVisibleTask(root, exportSupport::CreationDate::Skip, [&](const auto& task) {
            const QByteArrayView taskClass = task.taskClass;
            // Category and colour are both settled before writeRow starts, so a failure in either
            // look-up does not leave half a row behind.
            const exportSupport::ExportCategory& category = looks.look(task.categoryId);
            const ColorDigits classColor = classCellColor(taskClass, letters, classes, notices);
            writeRow(out, classColor, taskClass, task.description, category);
        });
        writeLine(out, "</table>");
        out.appendLatin1("<p><font face=\"Arial, Helvetica, sans-serif\">Date: <i>");
        out.append(clock.shortDate(clock.currentDate()));
        writeLine(out, "</i></font></p>");
        writeLine(out, "</body>");
        writeLine(out, "</html>");
        // Closed inside the callback, so an exception raised while finishing the file becomes the
        // export's result as well.
        out.close();
    });
    result.notices = std::move(notices);
    return result;
}

} // namespace vexo
