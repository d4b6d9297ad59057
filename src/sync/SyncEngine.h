#pragma once

#include "export/DavClient.h"
#include "platform/XmlDocument.h"
#include "sync/SyncState.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace vexo {

class CategoryTable;

// What a sync did (or, in a dry run, would do) on each side.
struct SyncSummary {
    int listNew = 0;
    int listChanged = 0;
    int listRemoved = 0;
    int serverNew = 0;
    int serverChanged = 0;
    int serverDeleted = 0;
    QStringList conflicts; // one sentence each
    QStringList changes;   // one line per change, for a dry run
};

// The fields of a task that the list and a calendar object share; what a fingerprint covers.
struct SharedFields {
    QString text;      // as the list stores it, line breaks as "</BR>"
    QString taskClass; // A to E
    QString category;  // the caption; empty for none
};

// A fingerprint of the shared fields: the same whatever the time zone, the locale, or how the
// server writes the object out.
QByteArray fingerprintOf(const SharedFields& fields);

// The class a calendar object gives a task: done for COMPLETED; an open task keeps its earlier
// class while the priority still reads as that class (B and C share medium), else takes one
// from the priority (1-4 A, 5 B, 6-9 D; none keeps the earlier class, else C).
QString classOfTodo(const QString& status, int priority, const QString& earlierOpenClass);

// The text a calendar object gives a task: the DESCRIPTION when it starts with the SUMMARY (as
// the program writes them), else the SUMMARY with the DESCRIPTION as further lines.
QString textOfTodo(const QString& summary, const QString& description);

// A two-way sync of every task of a list (hidden ones included) with one calendar collection,
// by identifier, against the state of the last agreement:
// - changed on one side only: the change goes to the other side;
// - new on one side: made on the other (a task from the server at the end of the list);
// - deleted on one side and unchanged on the other: deleted there;
// - changed on both sides: the list keeps its version, the server's comes in as a new task
//   right after it; both are sent, and the summary names the conflict.
// An object is updated from the list by changing only the properties the list owns. The list's
// changes are written first (writeList), then the server's; the state is saved after each
// side, so that a run that fails half way leaves both sides as the state says, and the next
// run completes it.
class SyncEngine {
public:
    // readList fills listDOM, binds categories and loads the state; it runs while the first
    // requests are on their way (the server takes most of a sync's time to list a collection).
    SyncEngine(DavClient& client, xml::Document& listDOM, CategoryTable& categories, SyncState& state,
               std::function<void()> readList, std::function<void()> writeList, QDateTime now);

    // Throws DavError, or what writeList and the state throw.
    SyncSummary run(bool dryRun);

private:
    struct Plan;
    struct Remote;

    DavClient& client_;
    xml::Document& listDOM_;
    CategoryTable& categories_;
    SyncState& state_;
    std::function<void()> readList_;
    std::function<void()> writeList_;
    QDateTime now_;
};

} // namespace vexo
