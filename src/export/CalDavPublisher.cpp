/*
 * Brings a calendar collection into line with a list of tasks: it checks that the collection takes
 * tasks, lists the objects that bear the identifier prefix, fetches ETags the listing left out,
 * then sends the writes. The hash of listed objects steers this: publish() takes out an entry once
 * a task accounts for it, and what remains at the end is deleted. The check, the listing and the
 * ETag fetch throw before the first write, so a failure there leaves the server unchanged. Whether
 * a task changed is decided by a SHA-256 fingerprint stored in its object.
 */
#include "export/CalDavPublisher.h"

#include "document/TaskIdentity.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

namespace vexo {

namespace {

const QString davNamespace = QStringLiteral("DAV:");
const QString calDavNamespace = QStringLiteral("urn:ietf:params:xml:ns:caldav");
constexpr QByteArrayView fingerprintProperty = "X-VEXOTODO-FINGERPRINT";
// A listing of far more objects than any list holds is refused, not read into memory.
constexpr qint64 maxListingBytes = qint64{64} << 20;

const QByteArray collectionProperties = R"(<?xml version="1.0" encoding="utf-8"?>
<d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">
  <d:prop><d:resourcetype/><c:supported-calendar-component-set/></d:prop>
</d:propfind>)";

const QByteArray todoQuery = R"(<?xml version="1.0" encoding="utf-8"?>
<c:calendar-query xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">
  <d:prop><d:getetag/><c:calendar-data/></d:prop>
  <c:filter><c:comp-filter name="VCALENDAR"><c:comp-filter name="VTODO"/></c:comp-filter></c:filter>
</c:calendar-query>)";

QString calendarObjectName(const QString& uid) {
    return uid + QStringLiteral(".ics");
}

// listOwnObjects() drops what fails this test, and publish() deletes what stays listed without a
// task, so loosening it would put foreign objects up for deletion.
bool isOwnObject(const QString& name) {
    return name.startsWith(TaskIdentity::prefix) && name.endsWith(QStringLiteral(".ics"));
}

// The namespace URI is compared, not the prefix, because a server may bind any prefix to it.
bool isElement(const QXmlStreamReader& xml, const QString& ns, QStringView name) {
    return xml.isStartElement() && xml.namespaceUri() == ns && xml.name() == name;
}

// Of everything the object says about its task: all but the moment of the export.
QByteArray fingerprint(const ical::Todo& todo) {
    QByteArray content = todo.component;
    // Left in, the stamp would make each export look like a change. The cut runs from the CR LF
    // before DTSTAMP up to the next CR LF, which stays as the separator: with the match at 10 and
    // a 24-character line, the next break is at 36 and 26 bytes go.
    const qsizetype stamp = content.indexOf("\r\nDTSTAMP:");
    if (stamp >= 0) {
        content.remove(stamp, content.indexOf("\r\n", stamp + 2) - stamp);
    }
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
}

// The calendar object of one task: its VTODO with the fingerprint, in a VCALENDAR.
QByteArray calendarObject(const ical::Todo& todo, const QByteArray& print) {
    QByteArray component = todo.component;
    const QByteArrayView end = "END:VTODO\r\n";
    // The component must end with exactly this 11-byte line, as chop() cuts without looking. The
    // property has to stand inside the VTODO, so the end line is taken off and put back behind it.
    component.chop(end.size());
    ical::appendContentLine(component, fingerprintProperty, print);
    component.append(end);
    return ical::calendar(component);
}

// A calendar object as one line per property: servers may fold and end lines differently
// from how the object was sent.
QByteArray unfolded(QByteArrayView calendarObject) {
    QByteArray lines = calendarObject.toByteArray();
    // Line ends are unified first, so that one pattern each finds the folds made with a space or a
    // tab: "SUMMARY:ab", CR LF, space, "cd" becomes "SUMMARY:abcd".
    lines.replace("\r\n", "\n").replace("\n ", "").replace("\n\t", "");
    return lines;
}

// The fingerprint an unfolded calendar object carries, or empty.
QByteArray fingerprintOf(const QByteArray& unfoldedObject) {
    // The whole line has 22 + 1 + 64 = 87 characters, more than the 75 octets at which iCalendar
    // lines are customarily folded, so matching it relies on the unfolding done before.
    static const QRegularExpression line(
        QStringLiteral("^%1:([0-9a-f]{64})$").arg(QString::fromLatin1(fingerprintProperty)),
        QRegularExpression::MultilineOption);
    return line.match(QString::fromLatin1(unfoldedObject)).captured(1).toLatin1();
}

QByteArray contentHash(const QByteArray& unfoldedObject) {
    return QCryptographicHash::hash(unfoldedObject, QCryptographicHash::Sha256);
}

} // namespace

CalDavPublisher::CalDavPublisher(DavClient& client) : client_(client) {}

PublishSummary CalDavPublisher::publish(const std::vector<ical::Todo>& todos) {
    checkCalendarCollection(client_);
    QHash<QString, Listed> listed = listOwnObjects();
    PublishSummary summary;
    std::vector<const ical::Todo*> changed;
    QSet<QString> written;
    for (const ical::Todo& todo : todos) {
        const QString name = calendarObjectName(QString::fromUtf8(todo.uid));
        const auto found = listed.constFind(name);
        // An object without a readable fingerprint has an empty one, which never equals the 64
        // digits of a task's, so its task is sent again.
        if (found != listed.constEnd() && found->fingerprint == fingerprint(todo)) {
            ++summary.unchanged;
            // Left in the hash, the object would be taken below for one whose task is gone, and
            // deleted.
            listed.erase(found);
            continue;
        }
        changed.push_back(&todo);
        written.insert(name);
    }
    // What is listed and not named by a task was published for tasks that are gone or hidden
    // now; it is deleted.
    for (auto it = listed.constBegin(); it != listed.constEnd(); ++it) {
        written.insert(it.key());
    }
    // This must come before any write is built: an If-Match needs the ETag, and a conflict found
    // here still stops the run with nothing written.
    fetchMissingEtags(listed, written);

    // With A, B and C listed, and tasks A unchanged, B changed and D new, this gives a PUT of B
    // with If-Match, a PUT of D with If-None-Match and a DELETE of C; each of the four counters
    // ends at 1.
    std::vector<DavRequest> writes;
    for (const ical::Todo* todo : changed) {
        const QString name = calendarObjectName(QString::fromUtf8(todo->uid));
        DavRequest put{"PUT",
                       {},
                       calendarObject(*todo, fingerprint(*todo)),
                       {{"Content-Type", "text/calendar; charset=utf-8"}},
                       name,
                       {200, 201, 204}};
        if (const auto found = listed.constFind(name); found != listed.constEnd()) {
            put.url = found->url;
            put.headers.emplaceBack("If-Match", found->etag);
            ++summary.updated;
            listed.erase(found);
        } else {
            put.url = newObjectUrl(client_.collection(), name);
            // The star makes the server refuse the PUT with 412 if an object of that name has
            // appeared since the listing; DavClient turns that status into the conflict message.
            put.headers.emplaceBack("If-None-Match", "*");
            ++summary.created;
        }
        writes.push_back(std::move(put));
    }
    for (auto it = listed.constBegin(); it != listed.constEnd(); ++it) {
        // Gone already is as good as deleted.
        writes.push_back({"DELETE", it->url, {}, {{"If-Match", it->etag}}, it.key(), {200, 204, 404}});
        ++summary.deleted;
    }
    // The counters were raised while the requests were built, but sendAll() throws on a failure,
    // so a summary is returned only when the writes were all accepted.
    client_.sendAll(writes, [](std::size_t, const DavResponse&) {});
    return summary;
}

// Depth 0 asks about the collection itself and not its members; 207 is the multi-status answer of
// WebDAV.
DavRequest calendarCheck(const QUrl& collectionUrl) {
    return {"PROPFIND",
            collectionUrl,
            collectionProperties,
            {{"Depth", "0"}, {"Content-Type", "application/xml; charset=utf-8"}},
            {},
            {207}};
}

void checkCalendarCollection(DavClient& client) {
    checkCalendarAnswer(client.collection(), client.send(calendarCheck(client.collection())));
}

void checkCalendarAnswer(const QUrl& collectionUrl, const DavResponse& response) {
    const QString collection = collectionUrl.toDisplayString();
    bool calendar = false;
    bool componentsListed = false;
    bool takesTodos = false;
    QXmlStreamReader xml(response.body);
    while (!xml.atEnd()) {
        xml.readNext();
        if (isElement(xml, calDavNamespace, u"calendar")) {
            calendar = true;
        } else if (isElement(xml, calDavNamespace, u"supported-calendar-component-set")) {
            componentsListed = true;
        } else if (isElement(xml, calDavNamespace, u"comp")) {
            takesTodos = takesTodos || xml.attributes().value(QStringLiteral("name")) == u"VTODO";
        }
    }
    // A parse error also ends the loop, so it is tested first; otherwise an HTML page could be
    // reported as a collection that is no calendar.
    if (xml.hasError()) {
        throw DavError(
            QStringLiteral("%1 gave an answer that is not WebDAV: %2").arg(collection, xml.errorString()));
    }
    if (!calendar) {
        throw DavError(QStringLiteral("%1 is not a calendar collection.").arg(collection));
    }
    // A server that names no component set is taken to accept tasks; only a set that is given and
    // lacks VTODO is refused.
    if (componentsListed && !takesTodos) {
        throw DavError(QStringLiteral("The calendar %1 does not take tasks (VTODO).").arg(collection));
    }
}

QHash<QString, CalDavPublisher::Listed> CalDavPublisher::listOwnObjects() {
    const QUrl& collection = client_.collection();
    DavRequest request{"REPORT",  collection,
                       todoQuery, {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}},
                       {},        {207}};
    request.maxAnswerBytes = maxListingBytes;
    const DavResponse response = client_.send(request);
    QHash<QString, Listed> listed;
    QXmlStreamReader xml(response.body);
    QString href;
    Listed object;
    while (!xml.atEnd()) {
        xml.readNext();
        if (isElement(xml, davNamespace, u"response")) {
            // Resetting at each response keeps an entry without an ETag or data from inheriting
            // those of the entry before it.
            href.clear();
            object = {};
        } else if (isElement(xml, davNamespace, u"href")) {
            href = xml.readElementText();
        } else if (isElement(xml, davNamespace, u"getetag")) {
            object.etag = xml.readElementText().toUtf8();
        } else if (isElement(xml, calDavNamespace, u"calendar-data")) {
            const QByteArray data = unfolded(xml.readElementText().toUtf8());
            object.fingerprint = fingerprintOf(data);
            object.content = contentHash(data);
        } else if (xml.isEndElement() && xml.namespaceUri() == davNamespace && xml.name() == u"response") {
            // An href elsewhere is no object of this collection, whatever its name.
            const std::optional<QUrl> member = memberOfCollection(collection, href);
            if (!member || !isOwnObject(objectName(*member))) {
                continue;
            }
            // An empty ETag passes here, because fetchMissingEtags() can still supply it.
            if (!object.etag.isEmpty() && !isUsableEtag(object.etag)) {
                throw DavError(QStringLiteral("The server %1 gave %2 an ETag with control characters, which "
                                              "cannot be sent back: nothing was written.")
                                   .arg(collection.host(), objectName(*member)));
            }
            object.url = *member;
            // The key is the decoded last path segment, so it equals the name built from a task's
            // UID however the server percent-encodes its hrefs.
            listed.insert(objectName(*member), object);
        }
    }
    // A listing that breaks off is thrown away whole: objects missing from it would look like
    // tasks not yet published.
    if (xml.hasError()) {
        throw DavError(QStringLiteral("%1 gave a listing that is not WebDAV: %2")
                           .arg(collection.toDisplayString(), xml.errorString()));
    }
    return listed;
}

void CalDavPublisher::fetchMissingEtags(QHash<QString, Listed>& listed, const QSet<QString>& written) {
    std::vector<DavRequest> fetches;
    // Entry i belongs to request i of fetches. The pointers lead into the hash, so nothing may be
    // inserted or erased there until sendAll() has returned.
    std::vector<Listed*> fetched;
    for (auto it = listed.begin(); it != listed.end(); ++it) {
        if (it->etag.isEmpty() && written.contains(it.key())) {
            DavRequest get{"GET", it->url, {}, {}, it.key(), {200}};
            get.maxAnswerBytes = maxListingBytes;
            fetches.push_back(std::move(get));
            fetched.push_back(&*it);
        }
    }
    const QString host = client_.collection().host();
    // A DavError thrown in this callback is caught by sendAll(), which starts no further request
    // and rethrows it after those in flight have ended.
    client_.sendAll(fetches, [&](std::size_t index, const DavResponse& response) {
        const QString& name = fetches[index].object;
        if (!isUsableEtag(response.etag)) {
            throw DavError(
                QStringLiteral("The server %1 gives no usable ETag for %2, so it cannot be changed "
                               "without the risk of overwriting a change: nothing was written.")
                    .arg(host, name));
        }
        // Changed since the listing: what the decision was made on is no longer there.
        if (contentHash(unfolded(response.body)) != fetched[index]->content) {
            throw DavError(publishConflictMessage.arg(name));
        }
        fetched[index]->etag = response.etag;
    });
}

} // namespace vexo
