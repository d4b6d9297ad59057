/*
 * Syncs a task list with a calendar collection by comparing both sides with what they agreed on
 * last time. run lists the collection while the list is read, fetches the objects that may have
 * changed, and gives each identifier a plan by comparing fingerprints of text, class and category.
 * The plans are then carried out in a fixed order: the list is changed and saved, then the state,
 * then the server is written to, and the state is saved again. An interrupted run thus leaves its
 * unsent changes to be found by the next one.
 */
#include "sync/SyncEngine.h"

#include "document/TaskIdentity.h"
#include "document/TaskListDocument.h"
#include "document/mdStringMask.h"
#include "export/CalDavPublisher.h"
#include "export/IcalExport.h"
#include "model/CategoryTable.h"
#include "sync/CalendarObject.h"

#include <QCryptographicHash>
#include <QHash>
#include <QXmlStreamReader>
#include <exception>
#include <vector>

namespace vexo {

namespace {

const QString davNamespace = QStringLiteral("DAV:");
const QString calDavNamespace = QStringLiteral("urn:ietf:params:xml:ns:caldav");
// 64 MiB, or 67,108,864 bytes, for the listing and for each fetch.
constexpr qint64 maxListingBytes = qint64{64} << 20;
// hrefs per multiget, so that one answer stays well inside its bound
constexpr int hrefsPerFetch = 500;

// Asks for the ETags of objects with a VTODO and leaves their contents out, so that an unchanged
// collection costs one small answer.
const QByteArray etagQuery = R"(<?xml version="1.0" encoding="utf-8"?>
<c:calendar-query xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">
  <d:prop><d:getetag/></d:prop>
  <c:filter><c:comp-filter name="VCALENDAR"><c:comp-filter name="VTODO"/></c:comp-filter></c:filter>
</c:calendar-query>)";

// Compares namespace and local name, so the prefix a server picks (d:, D: or none) does not
// matter.
bool isElement(const QXmlStreamReader& xml, const QString& ns, QStringView name) {
    return xml.isStartElement() && xml.namespaceUri() == ns && xml.name() == name;
}

bool isEndOf(const QXmlStreamReader& xml, QStringView name) {
    return xml.isEndElement() && xml.namespaceUri() == davNamespace && xml.name() == name;
}

// The list's text with every kind of line break as its marker.
QString normalizedText(QString text) {
    // The pair must go first: with the single characters first, "a\r\nb" would get two markers
    // instead of one.
    text.replace(QStringLiteral("\r\n"), mdStringMask::lineBreakMarker)
        .replace(u'\r', mdStringMask::lineBreakMarker)
        .replace(u'\n', mdStringMask::lineBreakMarker);
    return text;
}

// Expects normalized text, since it looks for the marker only. Without a marker indexOf gives -1,
// and left(-1) returns the whole text.
QString firstLineOf(const QString& text) {
    return text.left(text.indexOf(mdStringMask::lineBreakMarker));
}

// The length is checked because strings compare by their first difference: "AB" also lies between
// "A" and "D".
bool isOpenClass(const QString& taskClass) {
    return taskClass.size() == 1 && taskClass >= u"A" && taskClass <= u"D";
}

QByteArray escaped(const QString& text) {
    return ical::escapeText(text.toUtf8());
}

// The quotes in the format make T and Z plain characters, so the conversion to UTC has to happen
// first for the Z to be true.
QByteArray utcText(const QDateTime& moment) {
    return moment.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

// One task of the list.
struct ListTask {
    // Refers into the list's document: writing through the node changes what is saved later. The
    // text in fields is normalized, and the category is its caption, not its identifier.
    xml::Node node;
    SharedFields fields;
    QString creationDate;
};

// What the list owns of an object, as content lines.
// priorityClass: the class whose priority the object gets; none leaves PRIORITY out.
QByteArray listLines(const SharedFields& fields, const QString& priorityClass, const QDateTime& now,
                     bool completedBefore) {
    // The order matters to push, which cuts an open task's lines off at STATUS: nothing may follow
    // that line for an open task. Empty values give no line at all, so that in an existing object
    // the old property goes away without a replacement.
    QByteArray lines;
    const QString text = fields.text;
    ical::appendContentLine(lines, "DTSTAMP", utcText(now));
    ical::appendContentLine(lines, "LAST-MODIFIED", utcText(now));
    if (!escaped(firstLineOf(text)).isEmpty()) {
        ical::appendContentLine(lines, "SUMMARY", escaped(firstLineOf(text)));
    }
    if (!escaped(text).isEmpty()) {
        ical::appendContentLine(lines, "DESCRIPTION", escaped(text));
    }
    if (!fields.category.isEmpty()) {
        ical::appendContentLine(lines, "CATEGORIES", escaped(fields.category));
    }
    if (const QByteArrayView priority = ical::priorityOf(priorityClass.toLatin1()); !priority.isEmpty()) {
        ical::appendContentLine(lines, "PRIORITY", priority);
    }
    if (fields.taskClass == classLetters::done) {
        ical::appendContentLine(lines, "STATUS", "COMPLETED");
        ical::appendContentLine(lines, "PERCENT-COMPLETE", "100");
        if (!completedBefore) {
            ical::appendContentLine(lines, "COMPLETED", utcText(now));
        }
    } else {
        ical::appendContentLine(lines, "STATUS", "NEEDS-ACTION");
    }
    return lines;
}

} // namespace

// The form in which the state remembers a task, 32 hex digits or 128 bits of a SHA-256. The line
// breaks are normalized first, so their kind makes no difference. Changing what goes in here makes
// the stored fingerprints stop matching, and tasks would then look changed on both sides at the
// next sync.
QByteArray fingerprintOf(const SharedFields& fields) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(normalizedText(fields.text).toUtf8());
    // The separator keeps a character from moving between fields unnoticed: text "xA" with an
    // empty class must not hash like text "x" with class "A".
    hash.addData(QByteArrayView("\x1f", 1));
    hash.addData(fields.taskClass.toUtf8());
    hash.addData(QByteArrayView("\x1f", 1));
    hash.addData(fields.category.toUtf8());
    return hash.result().toHex().left(32);
}

// Turns the server's status and priority into a class. Priorities 1 to 4, 5 and 6 to 9 form three
// bands for four open classes, so the class the task had before decides where the priority alone
// cannot.
QString classOfTodo(const QString& status, int priority, const QString& earlierOpenClass) {
    if (status == u"COMPLETED") {
        return classLetters::done;
    }
    const QString earlier = isOpenClass(earlierOpenClass) ? earlierOpenClass : QString();
    // Priority 0 or one out of range says nothing about the class, so the earlier one stays, or C
    // when there is none.
    if (priority <= 0 || priority > 9) {
        return earlier.isEmpty() ? QStringLiteral("C") : earlier;
    }
    // Each band is compared by the one number that stands for it. A priority of 3 counts as 1: an
    // earlier class with priority 1 is kept, while any other gives way to A below. A phone moving
    // a task from 1 to 3 thus causes no change in the list.
    if (!earlier.isEmpty() && ical::priorityOf(earlier.toLatin1()).toInt() == (priority <= 4   ? 1
                                                                               : priority == 5 ? 5
                                                                                               : 9)) {
        return earlier;
    }
    return priority <= 4 ? QStringLiteral("A") : priority == 5 ? QStringLiteral("B") : QStringLiteral("D");
}

// The reverse of listLines, which writes the whole text as DESCRIPTION and its first line as
// SUMMARY. Markers are put in at the end, because the comparisons work on the "\n" of unescaped
// values.
QString textOfTodo(const QString& summary, const QString& description) {
    QString text;
    // The line break after the summary is part of the test. "Milk" with "Milk\n2 litres" is the
    // whole text already, whereas "Milk" with "Milkshake" is a title and a separate note, which
    // are joined as "Milk\nMilkshake".
    if (description.isEmpty() || description == summary || description.startsWith(summary + u'\n')) {
        text = description.isEmpty() ? summary : description;
    } else if (summary.isEmpty()) {
        text = description;
    } else {
        text = summary + u'\n' + description;
    }
    return normalizedText(text);
}

// An object of the collection as the listing and a fetch give it.
struct SyncEngine::Remote {
    QUrl url;
    // Empty when the server gave none. Such an object is fetched on each sync and cannot be
    // overwritten, see the check before the writes.
    QByteArray etag;
    QByteArray data; // empty unless fetched
    std::optional<calendarObject::Todo> todo;
};

// What is to happen to one identifier.
struct SyncEngine::Plan {
    enum Action {
        Agree,        // the same on both sides: the state records it
        PullNew,      // new on the server: a task at the end of the list
        PullChange,   // changed on the server
        RemoveLocal,  // deleted on the server
        PushNew,      // new in the list, or changed in the list and deleted on the server
        PushChange,   // changed in the list
        DeleteRemote, // deleted in the list
        Conflict,     // changed on both sides
        Forget,       // gone on both sides
    };
    QString uid;
    Action action;
    // Points into run's vector of tasks, as remote does into that of the server's objects, so
    // neither vector may grow once the pointers are taken. Null means that this side does not have
    // the identifier.
    ListTask* task = nullptr;
    Remote* remote = nullptr;
    // Filled only from a fetched object, otherwise empty.
    SharedFields serverFields;
    // The open class the task has, or had before it was done. It sets the priority of a done
    // task's new object, and helps classOfTodo when the task is opened again.
    QString openClass;
};

// The document, the categories and the state may still be unread here: run calls readList before
// it looks at them.
SyncEngine::SyncEngine(DavClient& client, xml::Document& listDOM, CategoryTable& categories, SyncState& state,
                       std::function<void()> readList, std::function<void()> writeList, QDateTime now)
    : client_(client), listDOM_(listDOM), categories_(categories), state_(state),
      readList_(std::move(readList)), writeList_(std::move(writeList)), now_(std::move(now)) {}

// One whole sync. Failures come out as exceptions, and until the plans are carried out nothing has
// been written to the state or the server. A dry run returns just before that point.
SyncSummary SyncEngine::run(bool dryRun) {
    const QUrl& collection = client_.collection();
    // The collection's check and its listing go out first; the list is read meanwhile.
    DavRequest listing{"REPORT",  collection,
                       etagQuery, {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}},
                       {},        {207}};
    listing.maxAnswerBytes = maxListingBytes;
    std::optional<DavResponse> check;
    std::optional<DavResponse> listed;
    // Keeps a failure of the list's reading out of sendAll, so that the requests under way can
    // finish. It is thrown again right after.
    std::exception_ptr readFailure;
    client_.sendAll(
        {calendarCheck(collection), listing},
        [&](std::size_t index, const DavResponse& response) { (index == 0 ? check : listed) = response; },
        [&] {
            try {
                readList_();
            } catch (...) {
                readFailure = std::current_exception();
            }
        });
    // Comes before the server's answers are looked at, so a list that cannot be read is what gets
    // reported.
    if (readFailure) {
        std::rethrow_exception(readFailure);
    }
    checkCalendarAnswer(collection, *check);

    // The list's tasks, by identifier; a task of class DELETE counts as deleted.
    QHash<QString, QString> captions;
    // The list stores category identifiers and the server names, so the comparison runs on
    // captions. If two categories share a caption, the later one is used for tasks coming in.
    QHash<QString, QString> categoryOfCaption;
    for (const Category& category : categories_.allCategories()) {
        captions.insert(category.id, category.caption);
        categoryOfCaption.insert(category.caption, category.id);
    }
    std::vector<ListTask> tasks;
    const xml::Node tasksNode = tasksElement(listDOM_);
    for (const xml::Node& node : tasksNode.childElements()) {
        const QString taskClass = node.requireChild(tags::taskClass).text();
        if (node.name() != tags::task || taskClass == classLetters::deleted) {
            continue;
        }
        // A category identifier that is not in the table gives an empty caption and counts as no
        // category.
        tasks.push_back({node,
                         {normalizedText(node.requireChild(tags::description).text()), taskClass,
                          captions.value(node.requireChild(tags::categoryId).text())},
                         node.requireChild(tags::creationDate).text()});
    }
    // Built only after the vector is complete, because push_back could move the tasks and leave
    // these pointers dangling.
    QHash<QString, ListTask*> inList;
    for (ListTask& task : tasks) {
        inList.insert(task.node.attribute(TaskIdentity::attribute).value_or(QString()), &task);
    }

    // The server's objects: their ETags first, the contents only of what may have changed.
    std::vector<Remote> remotes;
    {
        QXmlStreamReader xml(listed->body);
        QString href;
        QByteArray etag;
        while (!xml.atEnd()) {
            xml.readNext();
            if (isElement(xml, davNamespace, u"response")) {
                // Cleared at each response, so that one without an ETag does not inherit that of
                // the object before it.
                href.clear();
                etag.clear();
            } else if (isElement(xml, davNamespace, u"href")) {
                href = xml.readElementText();
            } else if (isElement(xml, davNamespace, u"getetag")) {
                etag = xml.readElementText().toUtf8();
            } else if (isEndOf(xml, u"response")) {
                if (const std::optional<QUrl> member = memberOfCollection(collection, href)) {
                    // The ETag goes back in an If-Match header, which must not hold control
                    // characters. A missing one is let through, since an object that is only read
                    // does not need it.
                    if (!etag.isEmpty() && !isUsableEtag(etag)) {
                        throw DavError(
                            QStringLiteral("The server %1 gave %2 an ETag with control characters, "
                                           "which cannot be sent back: nothing was written.")
                                .arg(collection.host(), objectName(*member)));
                    }
                    remotes.push_back({*member, etag, {}, {}});
                }
            }
        }
        // A listing cut short must stop the sync: objects missing from it would look deleted on
        // the server, and their tasks would be removed from the list.
        if (xml.hasError()) {
            throw DavError(QStringLiteral("%1 gave a listing that is not WebDAV: %2")
                               .arg(collection.toDisplayString(), xml.errorString()));
        }
    }
    QHash<QString, QString> uidOfPath;
    for (auto it = state_.objects().constBegin(); it != state_.objects().constEnd(); ++it) {
        uidOfPath.insert(QUrl(it->href).path(QUrl::FullyDecoded), it.key());
    }
    QHash<QString, Remote*> remoteOf; // by identifier, for the objects known from the state
    std::vector<Remote*> toFetch;
    for (Remote& remote : remotes) {
        const QString uid = uidOfPath.value(remote.url.path(QUrl::FullyDecoded));
        const auto known = state_.objects().constFind(uid);
        // An object the state does not know has to be fetched, as its identifier stands only
        // inside it.
        if (uid.isEmpty() || known == state_.objects().constEnd()) {
            toFetch.push_back(&remote);
            continue;
        }
        remoteOf.insert(uid, &remote);
        const ListTask* task = inList.value(uid);
        const bool listChanged = task != nullptr && fingerprintOf(task->fields) != known->fingerprint;
        // A known object is fetched when its ETag is missing or different, and also when only the
        // list changed, because push builds the new version from the object's present content.
        // With none of these, the object still is what was agreed on.
        if (remote.etag.isEmpty() || remote.etag != known->etag || listChanged) {
            toFetch.push_back(&remote);
        }
    }
    std::vector<DavRequest> fetches;
    // 1,200 objects make three requests, of 500, 500 and 200. With nothing to fetch there are
    // none.
    for (std::size_t from = 0; from < toFetch.size(); from += hrefsPerFetch) {
        QByteArray body = R"(<?xml version="1.0" encoding="utf-8"?>
<c:calendar-multiget xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">
  <d:prop><d:getetag/><c:calendar-data/></d:prop>)";
        for (std::size_t i = from; i < std::min(toFetch.size(), from + hrefsPerFetch); ++i) {
            // The path is escaped after its encoding, because "&" may stand in a URL's path but
            // would break the XML.
            body +=
                "<d:href>" + toFetch[i]->url.path(QUrl::FullyEncoded).toHtmlEscaped().toUtf8() + "</d:href>";
        }
        body += "</c:calendar-multiget>";
        DavRequest fetch{"REPORT", collection,
                         body,     {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}},
                         {},       {207}};
        fetch.maxAnswerBytes = maxListingBytes;
        fetches.push_back(std::move(fetch));
    }
    // An answer finds its object by path, so the order in which the server lists them does not
    // matter.
    QHash<QString, Remote*> remoteOfPath;
    for (Remote* remote : toFetch) {
        remoteOfPath.insert(remote->url.path(QUrl::FullyDecoded), remote);
    }
    client_.sendAll(fetches, [&](std::size_t, const DavResponse& response) {
        QXmlStreamReader xml(response.body);
        QString href;
        QByteArray etag;
        QByteArray data;
        while (!xml.atEnd()) {
            xml.readNext();
            if (isElement(xml, davNamespace, u"response")) {
                href.clear();
                etag.clear();
                data.clear();
            } else if (isElement(xml, davNamespace, u"href")) {
                href = xml.readElementText();
            } else if (isElement(xml, davNamespace, u"getetag")) {
                etag = xml.readElementText().toUtf8();
            } else if (isElement(xml, calDavNamespace, u"calendar-data")) {
                data = xml.readElementText().toUtf8();
            } else if (isEndOf(xml, u"response")) {
                const std::optional<QUrl> member = memberOfCollection(collection, href);
                Remote* remote = member ? remoteOfPath.value(member->path(QUrl::FullyDecoded)) : nullptr;
                // Objects that were not asked for, and responses without calendar data, are passed
                // over.
                if (remote != nullptr && !data.isEmpty()) {
                    if (!etag.isEmpty() && !isUsableEtag(etag)) {
                        throw DavError(
                            QStringLiteral("The server %1 gave %2 an ETag with control characters, "
                                           "which cannot be sent back: nothing was written.")
                                .arg(collection.host(), objectName(*member)));
                    }
                    // The ETag that came with the data wins. If the object changed between listing
                    // and fetch, the listing's ETag belongs to an older version than the data, and
                    // If-Match would refuse the write.
                    remote->etag = etag.isEmpty() ? remote->etag : etag;
                    remote->data = data;
                    remote->todo = calendarObject::readTodo(data);
                }
            }
        }
        if (xml.hasError()) {
            throw DavError(QStringLiteral("%1 gave an answer that is not WebDAV: %2")
                               .arg(collection.toDisplayString(), xml.errorString()));
        }
    });
    // Adds the objects the state did not know, now that their UID has been read. An object known
    // by its path comes first, and of two new ones with the same UID the first is used.
    for (Remote* remote : toFetch) {
        if (remote->todo && !remoteOf.contains(remote->todo->uid)) {
            remoteOf.insert(remote->todo->uid, remote);
        }
    }

    // What happens to each identifier.
    QStringList uids;
    QSet<QString> seen;
    // Takes an identifier once and drops the empty one. The order of the calls, list before server
    // before state, is the order in which changes are made and reported.
    const auto add = [&](const QString& uid) {
        if (!uid.isEmpty() && !seen.contains(uid)) {
            seen.insert(uid);
            uids << uid;
        }
    };
    for (const ListTask& task : tasks) {
        add(task.node.attribute(TaskIdentity::attribute).value_or(QString()));
    }
    for (const Remote& remote : remotes) {
        if (remote.todo) {
            add(remote.todo->uid);
        }
    }
    // Entries gone from both sides turn up only here, and have to be planned so that the state
    // forgets them.
    for (auto it = state_.objects().constBegin(); it != state_.objects().constEnd(); ++it) {
        add(it.key());
    }
    std::vector<Plan> plans;
    for (const QString& uid : uids) {
        Plan plan{uid, Plan::Agree, inList.value(uid), remoteOf.value(uid), {}, {}};
        // An object that is no task of ours (an event, an unreadable one) is left alone.
        if (plan.remote != nullptr && !plan.remote->data.isEmpty() && !plan.remote->todo) {
            plan.remote = nullptr;
        }
        const auto known = state_.objects().constFind(uid);
        // What both sides agreed on at the last sync, or null for an identifier never synced. It
        // tells a new task from one deleted on the other side.
        const SyncState::Object* agreed = known == state_.objects().constEnd() ? nullptr : &*known;
        plan.openClass = agreed ? agreed->openClass : QString();
        // The list's present class goes before the remembered one, which matters once the task is
        // done and no longer shows an open class.
        if (plan.task != nullptr && isOpenClass(plan.task->fields.taskClass)) {
            plan.openClass = plan.task->fields.taskClass;
        }
        // Stays false for an object that was not fetched: its ETag is the agreed one. For a
        // fetched one the fingerprint decides, so a new ETag after a moved alarm is no change for
        // the list.
        bool serverChanged = false;
        if (plan.remote != nullptr && plan.remote->todo) {
            const calendarObject::Todo& todo = *plan.remote->todo;
            plan.serverFields = {textOfTodo(todo.summary, todo.description),
                                 classOfTodo(todo.status, todo.priority, plan.openClass),
                                 todo.categories.value(0)};
            serverChanged = !agreed || fingerprintOf(plan.serverFields) != agreed->fingerprint;
        }
        const bool listChanged =
            plan.task != nullptr && (!agreed || fingerprintOf(plan.task->fields) != agreed->fingerprint);
        // One changed side is carried to the other. If both changed but now hold the same fields,
        // they agree, as when an unsynced task meets its equal on the server; different fields
        // make a conflict.
        if (plan.task != nullptr && plan.remote != nullptr) {
            if (!listChanged && !serverChanged) {
                plan.action = Plan::Agree;
            } else if (listChanged && serverChanged) {
                plan.action = fingerprintOf(plan.task->fields) == fingerprintOf(plan.serverFields)
                                  ? Plan::Agree
                                  : Plan::Conflict;
            } else {
                plan.action = listChanged ? Plan::PushChange : Plan::PullChange;
            }
        } else if (plan.task != nullptr) {
            // Gone from the server: the deletion is followed only if the task is still as agreed.
            // A task changed since then, or never synced, is sent as a new object, so a change
            // outweighs a deletion.
            plan.action = agreed && !listChanged ? Plan::RemoveLocal : Plan::PushNew;
        } else if (plan.remote != nullptr) {
            // The mirror case, gone from the list: an object still as agreed is deleted, a changed
            // or unknown one comes into the list.
            plan.action = agreed && !serverChanged ? Plan::DeleteRemote : Plan::PullNew;
        } else {
            plan.action = Plan::Forget;
        }
        // Plans with nothing to do are dropped. An agreement is kept when the state has no entry
        // yet or an outdated ETag, so that the same object is not fetched again next time.
        if (plan.action != Plan::Agree || !agreed || (plan.remote && plan.remote->etag != agreed->etag)) {
            plans.push_back(std::move(plan));
        }
    }

    SyncSummary summary;
    const auto describe = [](const QString& text) { return QStringLiteral("\"%1\"").arg(firstLineOf(text)); };
    // Counted from the plans before any of them is carried out, so a dry run and a real one report
    // the same numbers.
    for (const Plan& plan : plans) {
        switch (plan.action) {
        case Plan::PullNew:
            ++summary.listNew;
            summary.changes << QStringLiteral("list: new task %1").arg(describe(plan.serverFields.text));
            break;
        case Plan::PullChange:
            ++summary.listChanged;
            summary.changes << QStringLiteral("list: task %1 changed").arg(describe(plan.serverFields.text));
            break;
        case Plan::RemoveLocal:
            ++summary.listRemoved;
            summary.changes << QStringLiteral("list: task %1 removed").arg(describe(plan.task->fields.text));
            break;
        case Plan::PushNew:
            ++summary.serverNew;
            summary.changes
                << QStringLiteral("server: new object for %1").arg(describe(plan.task->fields.text));
            break;
        case Plan::PushChange:
            ++summary.serverChanged;
            summary.changes << QStringLiteral("server: %1 changed").arg(describe(plan.task->fields.text));
            break;
        case Plan::DeleteRemote:
            ++summary.serverDeleted;
            // Named by its object, because an unchanged object was not fetched and its text is
            // unknown.
            summary.changes << QStringLiteral("server: %1 deleted").arg(objectName(plan.remote->url));
            break;
        // Counted three times: the list gets the server's version as a new task, that task gets a
        // new object, and the existing object gets the list's version.
        case Plan::Conflict:
            ++summary.listNew;
            ++summary.serverNew;
            ++summary.serverChanged;
            summary.conflicts << QStringLiteral(
                                     "Task %1 was changed in the list and on the server: the list keeps "
                                     "its version, the server's is the new task %2 right after it.")
                                     .arg(describe(plan.task->fields.text), describe(plan.serverFields.text));
            summary.changes << summary.conflicts.back();
            break;
        case Plan::Agree:
        case Plan::Forget:
            break;
        }
    }
    if (dryRun) {
        return summary;
    }

    // The list first: what the server changed comes in, and the state records it.
    const auto categoryIdOf = [&](const QString& caption) {
        if (caption.isEmpty()) {
            return CategoryTable::noCategoryId;
        }
        if (const auto found = categoryOfCaption.constFind(caption); found != categoryOfCaption.constEnd()) {
            return *found;
        }
        std::vector<Category> all = categories_.allCategories();
        categories_.readCategories();
        Category made{categories_.nextCategoryId(), caption};
        all.push_back(made);
        categories_.writeCategories(all);
        // Remembered, so that a second task with the same new caption gets this category and not
        // another one.
        categoryOfCaption.insert(caption, made.id);
        return made.id;
    };
    // Touches only what is synced: the identifier, the creation date and the visibility of the
    // task stay as they are.
    const auto writeFields = [&](const xml::Node& node, const SharedFields& fields) {
        node.requireChild(tags::taskClass).setText(fields.taskClass);
        node.requireChild(tags::categoryId).setText(categoryIdOf(fields.category));
        node.requireChild(tags::description).setText(fields.text);
    };
    const auto newTask = [&](const QString& uid, const Plan& plan, const xml::Node& after) {
        xml::Node node = listDOM_.createElement(tags::task);
        node.setAttribute(TaskIdentity::attribute, uid);
        QString stamp = buildStamp(now_.date(), now_.time(), 1);
        if (const QDateTime created = QDateTime::fromString(QString::fromLatin1(plan.remote->todo->created),
                                                            QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
            created.isValid()) {
            // fromString treats the quoted Z as a plain character and takes the digits for local
            // time. Date and time are therefore put together again as UTC and then converted:
            // 20260101T120000Z becomes 13:00 where local time is an hour ahead. A value of another
            // form leaves the moment of the sync as the stamp.
            const QDateTime local = QDateTime(created.date(), created.time(), Qt::UTC).toLocalTime();
            stamp = buildStamp(local.date(), local.time(), 1);
        }
        for (const auto& [tag, text] : {std::pair{tags::taskClass, QString()},
                                        {tags::categoryId, QString()},
                                        {tags::creationDate, stamp},
                                        {tags::description, QString()},
                                        {tags::isVisible, QStringLiteral("1")}}) {
            xml::Node child = listDOM_.createElement(tag);
            child.setText(text);
            node.appendChild(child);
        }
        // Comes after the loop, because writeFields needs the child elements to be there.
        writeFields(node, plan.serverFields);
        const xml::Node next = after.isNull() ? xml::Node() : after.nextSibling();
        return next.isNull() ? tasksNode.appendChild(node) : tasksNode.insertBefore(node, next);
    };
    std::vector<std::pair<QString, ListTask>> copies; // conflict copies, to be sent as new objects
    // A task sent for the first time may have an identifier only in memory (a list never saved
    // by the program): the list keeps it from now on, so that positions never matter again.
    bool listTouched = std::any_of(plans.begin(), plans.end(), [](const Plan& plan) {
        return plan.action == Plan::PushNew || plan.action == Plan::Conflict;
    });
    for (Plan& plan : plans) {
        // The state's entry for the server's version as it stands, for the cases that adopt it. If
        // that version is done, the last known open class is kept with it.
        SyncState::Object agreedNow{
            plan.remote ? plan.remote->url.toString(QUrl::FullyEncoded) : QString(),
            plan.remote ? plan.remote->etag : QByteArray(), fingerprintOf(plan.serverFields),
            isOpenClass(plan.serverFields.taskClass) ? plan.serverFields.taskClass : plan.openClass};
        switch (plan.action) {
        case Plan::Agree:
            // Both sides hold the same fields here, so the list's own fingerprint can stand for
            // them.
            agreedNow.fingerprint = fingerprintOf(plan.task->fields);
            state_.objects().insert(plan.uid, agreedNow);
            break;
        case Plan::PullNew:
            newTask(plan.uid, plan, xml::Node());
            state_.objects().insert(plan.uid, agreedNow);
            listTouched = true;
            break;
        case Plan::PullChange:
            writeFields(plan.task->node, plan.serverFields);
            state_.objects().insert(plan.uid, agreedNow);
            listTouched = true;
            break;
        case Plan::RemoveLocal:
            tasksNode.removeChild(plan.task->node);
            state_.objects().remove(plan.uid);
            listTouched = true;
            break;
        case Plan::Conflict: {
            // The server's version gets a new identifier, because the old one stays with the
            // list's version and its object.
            const QString copyUid = TaskIdentity::newIdentifier();
            const xml::Node copy = newTask(copyUid, plan, plan.task->node);
            copies.push_back(
                {copyUid, ListTask{copy, plan.serverFields, copy.requireChild(tags::creationDate).text()}});
            // Agreed on the server's version, which the list now holds as the copy: the list's
            // own version then goes out as a change of the list.
            state_.objects().insert(plan.uid, agreedNow);
            listTouched = true;
            break;
        }
        case Plan::Forget:
            state_.objects().remove(plan.uid);
            break;
        // The state stays as it was until the server has answered. Should the write fail, the next
        // sync still sees the difference and tries again.
        case Plan::PushNew:
        case Plan::PushChange:
        case Plan::DeleteRemote:
            break;
        }
    }
    // The list has to be saved before the state. A new task recorded in the state but missing from
    // the list would look deleted there, and the next sync would delete it on the server.
    if (listTouched) {
        writeList_();
    }
    state_.save();

    // Then the server.
    std::vector<DavRequest> writes;
    // Runs in step with writes: the entry at an index records the answer to the write at the same
    // index, so the two must grow together.
    std::vector<std::function<void(const DavResponse&)>> recorded;
    // Prepares the PUT for one task, without sending it. With a remote the existing object is
    // edited, without one a new object is made under the identifier's name.
    const auto push = [&](const QString& uid, const ListTask& task, const Remote* remote,
                          const QString& openClass) {
        const QString name = uid + QStringLiteral(".ics");
        const bool completedBefore =
            remote != nullptr && remote->todo && remote->todo->status == u"COMPLETED";
        // A done task keeps the priority its object has, or a new one gets its earlier class's.
        const bool done = task.fields.taskClass == classLetters::done;
        const QString priorityClass = !done               ? task.fields.taskClass
                                      : remote == nullptr ? openClass
                                                          : QString();
        const QByteArray lines = listLines(task.fields, priorityClass, now_, completedBefore);
        DavRequest put{"PUT",          {}, {}, {{"Content-Type", "text/calendar; charset=utf-8"}}, name,
                       {200, 201, 204}};
        if (remote != nullptr) {
            QList<QByteArray> replaced{"DTSTAMP", "LAST-MODIFIED", "SUMMARY", "DESCRIPTION", "CATEGORIES"};
            // A done task's existing object is left out because listLines wrote no PRIORITY for
            // it: taking the old one out would lose it.
            if (isOpenClass(task.fields.taskClass)) {
                replaced << "PRIORITY";
            }
            // completedBefore matters for a task opened again: without it the object would keep
            // its COMPLETED status and its 100 percent.
            if (task.fields.taskClass == classLetters::done || completedBefore) {
                replaced << "STATUS"
                         << "PERCENT-COMPLETE"
                         << "COMPLETED";
            }
            QByteArray kept = lines;
            // STATUS is the last line of an open task, and the search runs from the end because
            // the task's own text may hold "STATUS:" too.
            if (task.fields.taskClass != classLetters::done && !completedBefore) {
                // An open task's status is the phone's to keep (in process, 50 %).
                kept.truncate(kept.lastIndexOf("STATUS:"));
            }
            put.url = remote->url;
            put.body = calendarObject::withProperties(remote->data, replaced, kept);
            // Has to stay the last header, as the check before sending looks at the last one. The
            // server then refuses the PUT if the object has changed since it was fetched.
            put.headers.emplaceBack("If-Match", remote->etag);
        } else {
            QByteArray component = "BEGIN:VTODO\r\n";
            ical::appendContentLine(component, "UID", escaped(uid));
            if (const std::optional<QDateTime> created = ical::creationTime(task.creationDate.toUtf8())) {
                ical::appendContentLine(component, "CREATED", utcText(*created));
            }
            component += lines + "END:VTODO\r\n";
            put.url = newObjectUrl(collection, name);
            put.body = ical::calendar(component);
            // The server refuses the PUT if something already exists at this address, so a new
            // object cannot replace another.
            put.headers.emplaceBack("If-None-Match", "*");
        }
        const QString href = put.url.toString(QUrl::FullyEncoded);
        const QByteArray print = fingerprintOf(task.fields);
        writes.push_back(std::move(put));
        // Captures copies, because it runs only when the answer comes, after push has returned. An
        // ETag that is missing or unusable is stored as empty, which makes the next sync fetch the
        // object again.
        recorded.push_back([this, uid, href, print, openClass](const DavResponse& response) {
            const QByteArray etag = isUsableEtag(response.etag) ? response.etag : QByteArray();
            state_.objects().insert(uid, {href, etag, print, openClass});
        });
    };
    for (const Plan& plan : plans) {
        if (plan.action == Plan::PushNew || plan.action == Plan::PushChange ||
            plan.action == Plan::Conflict) {
            push(plan.uid, *plan.task, plan.action == Plan::PushNew ? nullptr : plan.remote, plan.openClass);
        } else if (plan.action == Plan::DeleteRemote) {
            // 404 is accepted too: an object that is already gone is what was wanted.
            writes.push_back({"DELETE",
                              plan.remote->url,
                              {},
                              {{"If-Match", plan.remote->etag}},
                              objectName(plan.remote->url),
                              {200, 204, 404}});
            const QString uid = plan.uid;
            recorded.push_back([this, uid](const DavResponse&) { state_.objects().remove(uid); });
        }
    }
    // The copies are not in the state yet. If sending one fails, the next sync finds it in the
    // list as a task never synced, and sends it then.
    for (const auto& [uid, copy] : copies) {
        push(uid, copy, nullptr, isOpenClass(copy.fields.taskClass) ? copy.fields.taskClass : QString());
    }
    // Checks all the writes before the first is sent, so that one PUT without an ETag leaves the
    // server untouched. New objects pass, as their last header holds "*".
    for (const DavRequest& write : writes) {
        if (write.verb == "PUT" && write.headers.back().second.isEmpty()) {
            throw DavError(
                QStringLiteral("The server %1 gives no ETag for %2, so it cannot be changed without the "
                               "risk of overwriting a change: nothing was written to it.")
                    .arg(collection.host(), write.object));
        }
    }
    try {
        client_.sendAll(writes,
                        [&](std::size_t index, const DavResponse& response) { recorded[index](response); });
    } catch (...) {
        // Writes answered before the failure are already in the state's memory. Saving them keeps
        // the next sync from taking those tasks for unsent changes.
        state_.save();
        throw;
    }
    state_.save();
    return summary;
}

} // namespace vexo
