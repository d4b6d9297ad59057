#include "export/IcsExport.h"

#include "document/TaskListDocument.h"
#include "export/ExportSupport.h"
#include "platform/Error.h"
#include "platform/Latin1LineWriter.h"

#include <charconv>

namespace vexo {

namespace {

// RFC 2445 priorities; "0" (undefined) for a class that has no row.
QByteArrayView priorityOf(QByteArrayView taskClass) {
    if (taskClass == "A") {
        return "1";
    }
    if (taskClass == "B" || taskClass == "E") {
        return "3";
    }
    if (taskClass == "C" || taskClass == "D") {
        return "5";
    }
    return "0";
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
            out.appendUtf8(description);
            out.endLine();
            out.appendLatin1("DESCRIPTION\r\n :");
            exportSupport::appendReplacingLineBreaks(out, description, "\\n");
            out.endLine();
            out.appendLatin1("CATEGORIES\r\n :");
            out.appendUtf8(caption);
            out.endLine();
            out.appendLatin1("PRIORITY\r\n :");
            out.appendLatin1(priorityOf(taskClass));
            out.endLine();
            out.appendLatin1("STATUS\r\n :");
            out.appendLatin1(taskClass == "E" ? "COMPLETED" : "NEEDS-ACTION");
            out.endLine();
            out.appendLatin1("CLASS\r\n :PRIVATE");
            out.endLine();
            out.appendLatin1("X-MOZILLA-ALARM-DEFAULT-LENGTH\r\n :0");
            out.endLine();
            out.appendLatin1("DTSTAMP\r\n :");
            out.appendUtf8(stamp);
            out.endLine();
            out.appendLatin1("END:VTODO");
            out.endLine();
        });
        out.writeLine(u"END:VCALENDAR");
        out.close();
    });
}

} // namespace vexo
