#pragma once

#include "platform/XmlDocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QSet>
#include <QString>

namespace vexo {

// A task's identifier: the attribute UID of its TASK element, which no other reader of the
// list looks at. Calendar programs know a task by it, so it stays the same across sort,
// filter, edits, save and reopen, and no two tasks of a list share one.
namespace TaskIdentity {

inline constexpr char attributeName[] = "UID";
inline const QString attribute = QString::fromLatin1(attributeName);
// Every identifier the program makes begins so; a calendar object named so was published by
// it.
inline const QString prefix = QStringLiteral("vexotodo-");

// A new identifier for a task created on the board: random, so never one a deleted task had.
QString newIdentifier();

// Gives the tasks of one walk over TASKS, in document order, the identifiers they lack.
class Assigner {
public:
    Assigner();

    // number: the task's position among all tasks (1 for the first). A task without an
    // identifier, with an empty one or with one an earlier task has, gets one derived from
    // that position and its stored creation stamp and description (their UTF-8 texts, empty
    // when missing; the walk that calls this has read them already): the same file always gets
    // the same identifiers, also where the list file is never written.
    void assign(const xml::Node& task, int number, QByteArrayView creationDate, QByteArrayView description);

private:
    QString derivedIdentifier(int number, int attempt, QByteArrayView creationDate,
                              QByteArrayView description);
    // Adds the identifier unless an earlier task has it (one lookup); whether it was added.
    bool take(const QString& identifier);

    QSet<QString> taken_;
    QCryptographicHash hash_;
    QByteArray name_;
};

// Gives every task of the list the identifier it lacks, as the board build's walk does, for
// readers of a list that build no board; nodes under TASKS that are no elements are passed
// over. A list without TASKS throws XmlError.
void assignMissing(const xml::Document& list);

} // namespace TaskIdentity

} // namespace vexo
