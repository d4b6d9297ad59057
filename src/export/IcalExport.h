#pragma once

#include "export/ExportResult.h"
#include "platform/XmlDocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace vexo {

class CategoryTable;
class Clock;
namespace TaskIdentity {
class SetAside;
}

// iCalendar (RFC 5545) as strict readers and CalDAV servers take it: UTF-8, content lines
// folded at 75 octets, TEXT values escaped, one VTODO per visible task, known by the task's
// identifier. The Export dialog's "ics" file is another, older form of the same data.
namespace ical {

// One content line "name:value" with its CR LF, folded so that no line holds more than 75
// octets and no character is split.
void appendContentLine(QByteArray& out, QByteArrayView name, QByteArrayView value);

// A TEXT value: backslash, semicolon and comma escaped, every line break (the marker
// "</BR>", CR LF, a lone CR or LF) as "\n"; other control characters, which TEXT cannot hold,
// are left out.
QByteArray escapeText(QByteArrayView utf8);
// The same, appended to out.
void appendEscapedText(QByteArray& out, QByteArrayView utf8);

// The moment a creation stamp names, in local time: the build form's date and time, or the
// start of the new-task form's day; nothing for a text that names no single day (2008111 is
// 11 January or 1 November).
std::optional<QDateTime> creationTime(QByteArrayView stamp);

// The PRIORITY of an open class as task apps show RFC 5545's scale: A 1 (high), B and C 5
// (medium), D 9 (low); empty for a done task, whose class before is not known here, and for any
// other letter.
QByteArrayView priorityOf(QByteArrayView taskClass);

// The creation stamps of one export in UTC (yyyyMMddTHHmmssZ). The system's time zone is asked
// once per day met, not once per task: a list of a million tasks has a few thousand days.
class CreationTimes {
public:
    // The moment the stamp names in UTC, valid until the next call; empty where it names none.
    QByteArrayView utcOf(QByteArrayView stamp);

private:
    // A day's start in UTC and its offsets from UTC in seconds at its first and last second.
    struct Day {
        QByteArray startUtc;
        int before = 0;
        int after = 0;
    };
    const Day& dayOf(QDate date);
    // local: seconds since 1970-01-01 00:00 of the local clock.
    static int utcOffsetAt(const Day& day, qint64 local);
    static int offsetAtLocal(qint64 local);

    QHash<qint64, Day> days_;
    QByteArray last_;
};

// A VTODO of one visible task, and its identifier.
struct Todo {
    QByteArray uid;
    QByteArray component; // BEGIN:VTODO ... END:VTODO, folded, CR LF
};

// The VTODOs of the visible tasks of a list opened as the program opens it (so that every
// task has its identifier, in the list or set aside), in document order; DTSTAMP is the
// clock's moment in UTC. Throws as the other writers do (xml::XmlError).
std::vector<Todo> visibleTodos(const xml::Document& listDOM, const CategoryTable& categories,
                               const Clock& clock, const TaskIdentity::SetAside* identities = nullptr);

// One VCALENDAR around the given components.
QByteArray calendar(QByteArrayView components);

} // namespace ical

// Writes the visible tasks as one iCalendar file, streamed into a temporary file that then
// replaces the target in one step. A failure ends the export and is its result.
ExportResult exportIcal(const xml::Document& exportDOM, const CategoryTable& categories,
                        const QString& targetPath, const Clock& clock,
                        const TaskIdentity::SetAside* identities = nullptr);

} // namespace vexo
