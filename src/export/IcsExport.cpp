#include "export/IcsExport.h"

#include "document/TaskListDocument.h"
#include "document/mdStringMask.h"
#include "export/ExportSupport.h"
#include "platform/Latin1LineWriter.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace vexo {

namespace {

enum class Marker { Keep, Replace };

constexpr std::uint64_t everyByte = 0x0101010101010101ULL;

// Non-zero when one of the eight bytes of the word is that byte.
std::uint64_t hasByte(std::uint64_t word, char byte) {
    const std::uint64_t difference = word ^ (everyByte * static_cast<unsigned char>(byte));
    return (difference - everyByte) & ~difference & (everyByte << 7);
}

bool isSpecial(char c, Marker marker) {
    return c == '\r' || c == '\n' || (c == '<' && marker == Marker::Replace);
}

// The first CR, LF or (where markers are replaced) '<' in [p, end), or end. Texts are looked
// at eight bytes at a time: most hold none of them.
const char* findSpecial(const char* p, const char* end, Marker marker) {
    for (std::uint64_t word = 0; end - p >= 8; p += 8) {
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t lineEnd = hasByte(word, '\r') | hasByte(word, '\n');
        if ((lineEnd | (marker == Marker::Replace ? hasByte(word, '<') : 0)) != 0) {
            break;
        }
    }
    while (p < end && !isSpecial(*p, marker)) {
        ++p;
    }
    return p;
}

// A stored value on its one calendar line. A raw CR or LF in it (CR LF counts once) would start
// a line of its own, which a reader takes as a property: it goes out as the \n escape, as does
// the line-break marker where markers are replaced.
void appendValue(Latin1LineWriter& out, QByteArrayView value, Marker marker) {
    static const QByteArray lineBreakMarker = mdStringMask::lineBreakMarker.toUtf8();
    const char* from = value.data();
    const char* const end = from + value.size();
    for (const char* p = findSpecial(from, end, marker); p != end; p = findSpecial(p, end, marker)) {
        const QByteArrayView rest(p, end - p);
        qsizetype length = 1;
        if (*p == '\r' && rest.size() > 1 && p[1] == '\n') {
            length = 2;
        } else if (*p == '<') {
            length = rest.startsWith(lineBreakMarker) ? lineBreakMarker.size() : 0;
        }
        if (length == 0) {
            ++p;
            continue;
        }
        out.appendUtf8(QByteArrayView(from, p - from));
        out.appendLatin1("\\n");
        p += length;
        from = p;
    }
    out.appendUtf8(QByteArrayView(from, end - from));
}

} // namespace

ExportResult exportICS(const xml::Document& exportDOM, const CategoryTable& categories,
                       const QString& targetPath) {
    return exportResultOf([&] {
        const xml::Node root = exportDOM.requireChild(tags::root);
        Latin1LineWriter out(targetPath);
        out.writeLine(u"BEGIN:VCALENDAR");
        out.writeLine(u"VERSION\r\n :2.0");
        out.writeLine(u"PRODID\r\n :-//Mozilla.org/NONSGML Mozilla Calendar V1.0//EN");
        exportSupport::CategoryLooks looks(categories);
        // Hidden tasks use up their numbers too. There is no 16-bit limit: every task of the
        // list is exported, however long the list.
        exportSupport::forEachVisibleTask(root, exportSupport::CreationDate::Read, [&](const auto& task) {
            const QByteArrayView taskClass = task.taskClass;
            const QByteArrayView stamp = task.creationDate;
            const QByteArrayView description = task.description;
            const QByteArray& caption = looks.look(task.categoryId).captionUtf8;

            // Every property goes out folded: its name alone, then the value on a
            // continuation line.
            out.appendLatin1("BEGIN:VTODO");
            out.endLine();
            char digits[24] = {'u', 'i', 'd'};
            const auto number = std::to_chars(digits + 3, digits + sizeof digits, task.number);
            out.appendLatin1("UID\r\n :");
            out.appendLatin1(QByteArrayView(digits, number.ptr - digits));
            out.endLine();
            out.appendLatin1("SUMMARY\r\n :");
            appendValue(out, description, Marker::Keep);
            out.endLine();
            out.appendLatin1("DESCRIPTION\r\n :");
            appendValue(out, description, Marker::Replace);
            out.endLine();
            out.appendLatin1("CATEGORIES\r\n :");
            appendValue(out, caption, Marker::Keep);
            out.endLine();
            out.appendLatin1("PRIORITY\r\n :");
            out.appendLatin1(exportSupport::priorityOf(taskClass));
            out.endLine();
            out.appendLatin1("STATUS\r\n :");
            out.appendLatin1(taskClass == classLetters::doneByte ? "COMPLETED" : "NEEDS-ACTION");
            out.endLine();
            out.appendLatin1("CLASS\r\n :PRIVATE");
            out.endLine();
            out.appendLatin1("X-MOZILLA-ALARM-DEFAULT-LENGTH\r\n :0");
            out.endLine();
            out.appendLatin1("DTSTAMP\r\n :");
            appendValue(out, stamp, Marker::Keep);
            out.endLine();
            out.appendLatin1("END:VTODO");
            out.endLine();
        });
        out.writeLine(u"END:VCALENDAR");
        out.close();
    });
}

} // namespace vexo
