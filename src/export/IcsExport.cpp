#include "export/IcsExport.h"

#include "document/TaskListDocument.h"
#include "export/ExportSupport.h"
#include "platform/Latin1LineWriter.h"

#include <charconv>

namespace vexo {

namespace {

// Every property goes out folded: its name alone, then the value on a continuation line.
void writeName(Latin1LineWriter& out, QByteArrayView name) {
    out.appendLatin1(name);
    out.endLine();
    out.appendLatin1(" :");
}

void writeLatin1Property(Latin1LineWriter& out, QByteArrayView name, QByteArrayView value) {
    writeName(out, name);
    out.appendLatin1(value);
    out.endLine();
}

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

void exportICS(const xml::Document& exportDOM, const CategoryTable& categories, const QString& targetPath,
               MessageBoxService& messages) {
    exportSupport::runReported(QStringLiteral("ICS-Export-Error: "), messages, [&] {
        const xml::Node root = exportDOM.requireChild(tags::root);
        Latin1LineWriter out(targetPath);
        out.writeLine(u"BEGIN:VCALENDAR");
        writeLatin1Property(out, "VERSION", "2.0");
        writeLatin1Property(out, "PRODID", "-//Mozilla.org/NONSGML Mozilla Calendar V1.0//EN");
        exportSupport::CategoryLooks looks(categories);
        enum Field { Visible, Class, Category, Stamp, Description };
        xml::ChildTextReader fields{"isVisible", "Class", "CategoryID", "CDate", "Description"};
        // Hidden tasks use up their numbers too. There is no 16-bit limit: every task of the
        // list is exported, however long the list.
        std::uint64_t taskNumber = 0;
        for (xml::Node task = root.requireChild(tags::tasks).firstChild(); task; task = task.nextSibling()) {
            ++taskNumber;
            fields.read(task);
            if (fields.requireText(Visible) != "1") {
                continue;
            }
            const QByteArrayView taskClass = fields.requireText(Class);
            const QByteArrayView categoryId = fields.requireText(Category);
            const QByteArrayView stamp = fields.requireText(Stamp);
            const QByteArrayView description = fields.requireText(Description);
            const QByteArray& caption = looks.look(categoryId).captionUtf8;

            out.appendLatin1("BEGIN:VTODO");
            out.endLine();
            char digits[24] = {'u', 'i', 'd'};
            const auto number = std::to_chars(digits + 3, digits + sizeof digits, taskNumber);
            writeLatin1Property(out, "UID", QByteArrayView(digits, number.ptr - digits));
            writeName(out, "SUMMARY");
            out.appendUtf8(description);
            out.endLine();
            writeName(out, "DESCRIPTION");
            exportSupport::appendReplacingLineBreaks(out, description, "\\n");
            out.endLine();
            writeName(out, "CATEGORIES");
            out.appendUtf8(caption);
            out.endLine();
            writeLatin1Property(out, "PRIORITY", priorityOf(taskClass));
            writeLatin1Property(out, "STATUS", taskClass == "E" ? "COMPLETED" : "NEEDS-ACTION");
            writeLatin1Property(out, "CLASS", "PRIVATE");
            writeLatin1Property(out, "X-MOZILLA-ALARM-DEFAULT-LENGTH", "0");
            writeName(out, "DTSTAMP");
            out.appendUtf8(stamp);
            out.endLine();
            out.appendLatin1("END:VTODO");
            out.endLine();
        }
        out.writeLine(u"END:VCALENDAR");
        out.close();
    });
}

} // namespace vexo
