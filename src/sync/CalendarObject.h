#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace vexo::calendarObject {

// What a task list reads from the first VTODO of a calendar object, TEXT values unescaped.
struct Todo {
    QString uid;
    QString summary;
    QString description;
    QString status;   // upper case; empty when there is none
    int priority = 0; // 0: none or undefined
    QStringList categories;
    QByteArray created; // the value as it came (UTC form 20260101T120000Z, usually)
};

// Nothing when the object holds no VTODO with a UID.
std::optional<Todo> readTodo(QByteArrayView object);

// A TEXT value read back: "\n" (or "\N") is a line break, "\\", "\;" and "\," the character.
QString unescapeText(QByteArrayView value);

// The object with the first VTODO's properties of the given names (upper case) taken out, and
// the given content lines (each with its CR LF, folded) put in at the VTODO's end; everything
// else (alarms, due dates, other programs' properties) stays as it came, line for line.
QByteArray withProperties(QByteArrayView object, const QList<QByteArray>& replacedNames,
                          QByteArrayView newLines);

} // namespace vexo::calendarObject
