#include "export/IcalExport.h"

#include "document/TaskListDocument.h"
#include "document/mdStringMask.h"
#include "export/ExportSupport.h"
#include "model/CategoryTable.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/MessageBoxService.h"

#include <QRegularExpression>

namespace vexo {

namespace ical {

namespace {

constexpr qsizetype maxLineOctets = 75;

bool isUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

QByteArray utcText(const QDateTime& moment) {
    return moment.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

// The text up to its first line break.
QByteArrayView firstLine(QByteArrayView text) {
    static const QByteArray marker = mdStringMask::lineBreakMarker.toLatin1();
    qsizetype end = text.size();
    for (const QByteArrayView lineEnd :
         {QByteArrayView(marker), QByteArrayView("\r"), QByteArrayView("\n")}) {
        const qsizetype at = text.indexOf(lineEnd);
        if (at >= 0 && at < end) {
            end = at;
        }
    }
    return text.first(end);
}

std::optional<QDate> dayOf(QByteArrayView digits, qsizetype monthDigits) {
    const int year = digits.first(4).toInt();
    const int month = digits.sliced(4, monthDigits).toInt();
    const int day = digits.sliced(4 + monthDigits).toInt();
    if (!QDate::isValid(year, month, day)) {
        return std::nullopt;
    }
    return QDate(year, month, day);
}

// The day of a new-task stamp: year, month and day without padding (eight digits are read
// as year, month and day of two digits each, padded or not).
std::optional<QDate> newTaskDay(QByteArrayView digits) {
    if (digits.size() == 6) {
        return dayOf(digits, 1);
    }
    if (digits.size() == 8) {
        return dayOf(digits, 2);
    }
    // Seven digits: one of month and day has two, and as nothing is padded that one is at
    // least 10. A stamp both ways can read names no single day.
    const bool shortMonth = digits.at(5) != '0' && dayOf(digits, 1).has_value();
    const bool longMonth = digits.at(4) != '0' && dayOf(digits, 2).has_value();
    if (shortMonth == longMonth) {
        return std::nullopt;
    }
    return dayOf(digits, shortMonth ? 1 : 2);
}

} // namespace

void appendContentLine(QByteArray& out, QByteArrayView name, QByteArrayView value) {
    QByteArray line;
    line.reserve(name.size() + 1 + value.size());
    line.append(name).append(':').append(value);
    qsizetype from = 0;
    qsizetype room = maxLineOctets;
    while (line.size() - from > room) {
        qsizetype cut = from + room;
        while (cut > from && isUtf8Continuation(line.at(cut))) {
            --cut;
        }
        out.append(QByteArrayView(line).sliced(from, cut - from)).append("\r\n ");
        from = cut;
        room = maxLineOctets - 1; // the continuation's leading space counts
    }
    out.append(QByteArrayView(line).sliced(from)).append("\r\n");
}

QByteArray escapeText(QByteArrayView utf8) {
    static const QByteArray marker = mdStringMask::lineBreakMarker.toLatin1();
    QByteArray escaped;
    escaped.reserve(utf8.size() + utf8.size() / 8);
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        switch (c) {
        case '\\':
        case ';':
        case ',':
            escaped.append('\\').append(c);
            break;
        case '\r':
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') {
                ++i;
            }
            escaped.append("\\n");
            break;
        case '\n':
            escaped.append("\\n");
            break;
        case '<':
            if (utf8.sliced(i).startsWith(marker)) {
                escaped.append("\\n");
                i += marker.size() - 1;
            } else {
                escaped.append(c);
            }
            break;
        default:
            if ((static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) || c == '\t') {
                escaped.append(c);
            }
        }
    }
    return escaped;
}

std::optional<QDateTime> creationTime(QByteArrayView stamp) {
    static const QRegularExpression buildForm(QStringLiteral("^(\\d{8})(\\d{6})_\\d{4,}$"));
    static const QRegularExpression newTaskForm(QStringLiteral("^\\d{6,8}$"));
    const QString text = QString::fromUtf8(stamp);
    if (const QRegularExpressionMatch match = buildForm.match(text); match.hasMatch()) {
        const QDate date = QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd"));
        const QTime time = QTime::fromString(match.captured(2), QStringLiteral("HHmmss"));
        if (date.isValid() && time.isValid()) {
            return QDateTime(date, time);
        }
        return std::nullopt;
    }
    if (newTaskForm.match(text).hasMatch()) {
        if (const std::optional<QDate> day = newTaskDay(stamp)) {
            return day->startOfDay();
        }
    }
    return std::nullopt;
}

std::vector<Todo> visibleTodos(const xml::Document& listDOM, const CategoryTable& categories,
                               const Clock& clock) {
    const xml::Node root = listDOM.requireChild(tags::root);
    const QByteArray stamp = utcText(QDateTime(clock.currentDate(), clock.currentTime()));
    exportSupport::CategoryLooks looks(categories);
    std::vector<Todo> todos;
    exportSupport::forEachVisibleTask(root, exportSupport::CreationDate::Read, [&](const auto& task) {
        if (task.identifier.isEmpty()) {
            throw xml::XmlError(QStringLiteral("Task %1 has no identifier.").arg(task.number));
        }
        Todo todo{task.identifier.toByteArray(), {}};
        QByteArray& out = todo.component;
        out.append("BEGIN:VTODO\r\n");
        appendContentLine(out, "UID", escapeText(task.identifier));
        appendContentLine(out, "DTSTAMP", stamp);
        if (const std::optional<QDateTime> created = creationTime(task.creationDate)) {
            appendContentLine(out, "CREATED", utcText(*created));
        }
        appendContentLine(out, "SUMMARY", escapeText(firstLine(task.description)));
        appendContentLine(out, "DESCRIPTION", escapeText(task.description));
        if (task.categoryId != CategoryTable::noCategoryId.toLatin1()) {
            appendContentLine(out, "CATEGORIES", escapeText(looks.look(task.categoryId).captionUtf8));
        }
        appendContentLine(out, "PRIORITY", exportSupport::priorityOf(task.taskClass));
        if (task.taskClass == "E") {
            appendContentLine(out, "STATUS", "COMPLETED");
            appendContentLine(out, "PERCENT-COMPLETE", "100");
        } else {
            appendContentLine(out, "STATUS", "NEEDS-ACTION");
        }
        out.append("END:VTODO\r\n");
        todos.push_back(std::move(todo));
    });
    return todos;
}

QByteArray calendar(QByteArrayView components) {
    QByteArray out;
    out.reserve(components.size() + 128);
    out.append("BEGIN:VCALENDAR\r\n"
               "VERSION:2.0\r\n"
               "PRODID:-//VexoTODO//NONSGML VexoTODO//EN\r\n"
               "CALSCALE:GREGORIAN\r\n");
    out.append(components);
    out.append("END:VCALENDAR\r\n");
    return out;
}

} // namespace ical

bool exportIcal(const xml::Document& exportDOM, const CategoryTable& categories, const QString& targetPath,
                const Clock& clock, MessageBoxService& messages) {
    return runReported(QStringLiteral("ICAL-Export-Error: "), messages, [&] {
        QByteArray components;
        for (const ical::Todo& todo : ical::visibleTodos(exportDOM, categories, clock)) {
            components.append(todo.component);
        }
        writeFileAtomically(targetPath, ical::calendar(components));
    });
}

} // namespace vexo
