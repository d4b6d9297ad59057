#include "export/IcsExport.h"

#include "document/TaskListDocument.h"
#include "document/mdStringMask.h"
#include "export/ExportSupport.h"
#include "platform/Error.h"
#include "platform/Latin1LineWriter.h"

#include <charconv>

namespace vexo {

namespace {

enum class Marker { Keep, Replace };

// A stored value on its one calendar line. A raw CR or LF in it (CR LF counts once) would start
// a line of its own, which a reader takes as a property: it goes out as the \n escape, as does
// the line-break marker where markers are replaced.
void appendValue(Latin1LineWriter& out, QByteArrayView value, Marker marker) {
    static const QByteArray lineBreakMarker = mdStringMask::lineBreakMarker.toUtf8();
    qsizetype from = 0;
    for (qsizetype i = 0; i < value.size();) {
        qsizetype length = 0;
        if (value[i] == '\r') {
            length = i + 1 < value.size() && value[i + 1] == '\n' ? 2 : 1;
        } else if (value[i] == '\n') {
            length = 1;
        } else if (value[i] == '<' && marker == Marker::Replace &&
                   value.sliced(i).startsWith(lineBreakMarker)) {
            length = lineBreakMarker.size();
        }
        if (length == 0) {
            ++i;
            continue;
        }
        out.appendUtf8(value.sliced(from, i - from));
        out.appendLatin1("\\n");
        i += length;
        from = i;
    }
    out.appendUtf8(value.sliced(from));
}

} // namespace

bool exportICS(const xml::Document& exportDOM, const CategoryTable& categories, const QString& targetPath,
               MessageBoxService& messages) {
    return runReported(QStringLiteral("ICS-Export-Error: "), messages, [&] {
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
            out.appendLatin1(taskClass == "E" ? "COMPLETED" : "NEEDS-ACTION");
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
