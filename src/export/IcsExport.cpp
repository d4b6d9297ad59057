#include "export/IcsExport.h"

#include "document/TaskListDocument.h"
#include "document/mdStringMask.h"
#include "export/ExportSupport.h"
#include "platform/Latin1LineWriter.h"

namespace vexo {

using exportSupport::childText;

namespace {

// Every property goes out folded: its name alone, then the value on a continuation line.
void writeProperty(Latin1LineWriter& out, QStringView name, const QString& value) {
    out.writeLine(name);
    out.writeLine(QStringLiteral(" :") + value);
}

// RFC 2445 priorities; "0" (undefined) for a class that has no row.
QString priorityOf(const QString& taskClass) {
    if (taskClass == u"A") {
        return QStringLiteral("1");
    }
    if (taskClass == u"B" || taskClass == u"E") {
        return QStringLiteral("3");
    }
    if (taskClass == u"C" || taskClass == u"D") {
        return QStringLiteral("5");
    }
    return QStringLiteral("0");
}

} // namespace

void exportICS(const xml::Document& exportDOM, const CategoryTable& categories, const QString& targetPath,
               MessageBoxService& messages) {
    exportSupport::runReported(QStringLiteral("ICS-Export-Error: "), messages, [&] {
        const xml::Node root = exportDOM.requireChild(tags::root);
        Latin1LineWriter out(targetPath);
        out.writeLine(u"BEGIN:VCALENDAR");
        writeProperty(out, u"VERSION", QStringLiteral("2.0"));
        writeProperty(out, u"PRODID", QStringLiteral("-//Mozilla.org/NONSGML Mozilla Calendar V1.0//EN"));
        exportSupport::CategoryLooks looks(categories);
        // Hidden tasks use up their numbers too. No 16-bit limit: every task of the list is
        // exported, however long the list.
        qint64 taskNumber = 0;
        for (xml::Node task = root.requireChild(tags::tasks).firstChild(); task; task = task.nextSibling()) {
            ++taskNumber;
            if (childText(task, tags::isVisible) != u"1") {
                continue;
            }
            const QString taskClass = childText(task, tags::taskClass);
            const QString categoryId = childText(task, tags::categoryId);
            const QString stamp = childText(task, tags::creationDate);
            const QString description = childText(task, tags::description);
            const QString& caption = looks.look(categoryId).caption;
            out.writeLine(u"BEGIN:VTODO");
            writeProperty(out, u"UID", QStringLiteral("uid") + QString::number(taskNumber));
            writeProperty(out, u"SUMMARY", description);
            writeProperty(out, u"DESCRIPTION", mdStringMask::escapeLineBreaks(description));
            writeProperty(out, u"CATEGORIES", caption);
            writeProperty(out, u"PRIORITY", priorityOf(taskClass));
            writeProperty(out, u"STATUS",
                          taskClass == u"E" ? QStringLiteral("COMPLETED") : QStringLiteral("NEEDS-ACTION"));
            writeProperty(out, u"CLASS", QStringLiteral("PRIVATE"));
            writeProperty(out, u"X-MOZILLA-ALARM-DEFAULT-LENGTH", QStringLiteral("0"));
            writeProperty(out, u"DTSTAMP", stamp);
            out.writeLine(u"END:VTODO");
        }
        out.writeLine(u"END:VCALENDAR");
        out.close();
    });
}

} // namespace vexo
