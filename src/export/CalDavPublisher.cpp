#include "export/CalDavPublisher.h"

#include "document/TaskIdentity.h"

#include <QAuthenticator>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <functional>

namespace vexo {

namespace {

const QString davNamespace = QStringLiteral("DAV:");
const QString calDavNamespace = QStringLiteral("urn:ietf:params:xml:ns:caldav");
constexpr QByteArrayView fingerprintProperty = "X-VEXOTODO-FINGERPRINT";
constexpr int requestsInFlight = 6;
// A server answers a listing of a large collection only when it has read it all: Radicale
// takes minutes for 10,000 objects it has not read before.
constexpr int transferTimeoutMs = 600'000;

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

bool isOwnObject(const QString& name) {
    return name.startsWith(TaskIdentity::prefix) && name.endsWith(QStringLiteral(".ics"));
}

// The last segment of an href, decoded.
QString nameOfHref(const QString& href) {
    QString path = QUrl(href).path(QUrl::FullyDecoded);
    if (path.endsWith(u'/')) {
        path.chop(1);
    }
    return path.mid(path.lastIndexOf(u'/') + 1);
}

bool isElement(const QXmlStreamReader& xml, const QString& ns, QStringView name) {
    return xml.isStartElement() && xml.namespaceUri() == ns && xml.name() == name;
}

// Of everything the object says about its task: all but the moment of the export.
QByteArray fingerprint(const ical::Todo& todo) {
    QByteArray content = todo.component;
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
    component.chop(end.size());
    ical::appendContentLine(component, fingerprintProperty, print);
    component.append(end);
    return ical::calendar(component);
}

// The fingerprint a calendar object carries, or empty.
QByteArray fingerprintOf(QByteArrayView calendarObject) {
    // Servers may fold and end lines differently from how the object was sent.
    QByteArray unfolded = calendarObject.toByteArray();
    unfolded.replace("\r\n", "\n").replace("\n ", "").replace("\n\t", "");
    static const QRegularExpression line(
        QStringLiteral("^%1:([0-9a-f]{64})$").arg(QString::fromLatin1(fingerprintProperty)),
        QRegularExpression::MultilineOption);
    return line.match(QString::fromLatin1(unfolded)).captured(1).toLatin1();
}

} // namespace

CalDavPublisher::CalDavPublisher(const QUrl& collection, std::optional<Credentials> credentials,
                                 QString credentialsSource)
    : collection_(collection), credentials_(std::move(credentials)),
      credentialsSource_(std::move(credentialsSource)), network_(new QNetworkAccessManager(this)) {
    if (!collection_.path().endsWith(u'/')) {
        collection_.setPath(collection_.path() + u'/');
    }
    connect(network_, &QNetworkAccessManager::authenticationRequired, this, &CalDavPublisher::authenticate);
}

CalDavPublisher::~CalDavPublisher() = default;

PublishSummary CalDavPublisher::publish(const std::vector<ical::Todo>& todos) {
    checkCalendar();
    QHash<QString, Listed> listed = listOwnObjects();
    PublishSummary summary;
    std::vector<Request> writes;
    for (const ical::Todo& todo : todos) {
        const QString name = calendarObjectName(QString::fromUtf8(todo.uid));
        const QByteArray print = fingerprint(todo);
        const auto found = listed.constFind(name);
        if (found != listed.constEnd() && found->fingerprint == print) {
            ++summary.unchanged;
            listed.erase(found);
            continue;
        }
        Request put{"PUT",
                    objectUrl(name),
                    calendarObject(todo, print),
                    {{"Content-Type", "text/calendar; charset=utf-8"}},
                    name};
        if (found == listed.constEnd()) {
            put.headers.emplaceBack("If-None-Match", "*");
            ++summary.created;
        } else {
            put.headers.emplaceBack("If-Match", found->etag);
            ++summary.updated;
        }
        listed.remove(name);
        writes.push_back(std::move(put));
    }
    // What is left was published for tasks that are gone or hidden now.
    for (auto it = listed.constBegin(); it != listed.constEnd(); ++it) {
        writes.push_back({"DELETE", objectUrl(it.key()), {}, {{"If-Match", it->etag}}, it.key()});
        ++summary.deleted;
    }
    sendAll(writes);
    return summary;
}

void CalDavPublisher::checkCalendar() {
    const Request request{"PROPFIND",
                          collection_,
                          collectionProperties,
                          {{"Depth", "0"}, {"Content-Type", "application/xml; charset=utf-8"}},
                          {}};
    const Response response = send(request);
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
    if (xml.hasError()) {
        throw PublishError(QStringLiteral("%1 gave an answer that is not WebDAV: %2")
                               .arg(collection_.toDisplayString(), xml.errorString()));
    }
    if (!calendar) {
        throw PublishError(
            QStringLiteral("%1 is not a calendar collection.").arg(collection_.toDisplayString()));
    }
    if (componentsListed && !takesTodos) {
        throw PublishError(QStringLiteral("The calendar %1 does not take tasks (VTODO).")
                               .arg(collection_.toDisplayString()));
    }
}

QHash<QString, CalDavPublisher::Listed> CalDavPublisher::listOwnObjects() {
    const Request request{"REPORT",
                          collection_,
                          todoQuery,
                          {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}},
                          {}};
    const Response response = send(request);
    QHash<QString, Listed> listed;
    QXmlStreamReader xml(response.body);
    QString href;
    Listed object;
    while (!xml.atEnd()) {
        xml.readNext();
        if (isElement(xml, davNamespace, u"response")) {
            href.clear();
            object = {};
        } else if (isElement(xml, davNamespace, u"href")) {
            href = xml.readElementText();
        } else if (isElement(xml, davNamespace, u"getetag")) {
            object.etag = xml.readElementText().toUtf8();
        } else if (isElement(xml, calDavNamespace, u"calendar-data")) {
            object.fingerprint = fingerprintOf(xml.readElementText().toUtf8());
        } else if (xml.isEndElement() && xml.namespaceUri() == davNamespace && xml.name() == u"response") {
            const QString name = nameOfHref(href);
            if (isOwnObject(name)) {
                listed.insert(name, object);
            }
        }
    }
    if (xml.hasError()) {
        throw PublishError(QStringLiteral("%1 gave a listing that is not WebDAV: %2")
                               .arg(collection_.toDisplayString(), xml.errorString()));
    }
    return listed;
}

QUrl CalDavPublisher::objectUrl(const QString& name) const {
    QUrl url = collection_;
    url.setPath(collection_.path(QUrl::FullyEncoded) + QString::fromLatin1(QUrl::toPercentEncoding(name)));
    return url;
}

QNetworkReply* CalDavPublisher::start(const Request& request) {
    QNetworkRequest networkRequest(request.url);
    networkRequest.setTransferTimeout(transferTimeoutMs);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::NoLessSafeRedirectPolicy);
    for (const auto& [name, value] : request.headers) {
        networkRequest.setRawHeader(name, value);
    }
    return network_->sendCustomRequest(networkRequest, request.verb, request.body);
}

CalDavPublisher::Response CalDavPublisher::send(const Request& request) {
    QNetworkReply* reply = start(request);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        loop.exec();
    }
    return finish(reply, request, {207});
}

void CalDavPublisher::sendAll(const std::vector<Request>& requests) {
    std::size_t next = 0;
    QHash<QNetworkReply*, std::size_t> running;
    QEventLoop loop;
    std::optional<PublishError> failure;
    std::function<void()> startNext;
    startNext = [&] {
        while (!failure && next < requests.size() && running.size() < requestsInFlight) {
            QNetworkReply* reply = start(requests[next]);
            running.insert(reply, next++);
            connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
                const Request& request = requests[running.take(reply)];
                try {
                    finish(reply, request, {200, 201, 204});
                } catch (const PublishError& error) {
                    if (!failure) {
                        failure = error;
                    }
                }
                startNext();
                if (running.isEmpty()) {
                    loop.quit();
                }
            });
        }
    };
    startNext();
    if (!running.isEmpty()) {
        loop.exec();
    }
    if (failure) {
        throw *failure;
    }
}

CalDavPublisher::Response CalDavPublisher::finish(QNetworkReply* reply, const Request& request,
                                                  std::initializer_list<int> accepted) {
    reply->deleteLater();
    answered_.removeAll(reply);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString where = request.object.isEmpty() ? collection_.toDisplayString() : request.object;
    const QString host = collection_.host();
    if (status == 0) {
        throw PublishError(
            QStringLiteral("Cannot reach %1: %2").arg(collection_.toDisplayString(), reply->errorString()));
    }
    if (std::find(accepted.begin(), accepted.end(), status) != accepted.end()) {
        return {status, reply->readAll()};
    }
    QString problem;
    switch (status) {
    case 401:
        problem = credentials_
                      ? QStringLiteral("The server %1 refused the user name and password for it in %2.")
                            .arg(host, credentialsSource_)
                      : QStringLiteral("The server %1 asks for a user name and password; %2 has none for it.")
                            .arg(host, credentialsSource_);
        break;
    case 403:
        problem = QStringLiteral("The server %1 does not let this user write %2.").arg(host, where);
        break;
    case 404:
        problem = QStringLiteral("There is no collection at %1.").arg(where);
        break;
    case 412:
        problem = QStringLiteral("%1 was changed on the server while publishing: nothing was overwritten; "
                                 "publish again to send the list's state.")
                      .arg(where);
        break;
    default:
        problem = QStringLiteral("The server answered %1 %2 with %3 %4.")
                      .arg(QString::fromLatin1(request.verb), where, QString::number(status),
                           reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    }
    throw PublishError(problem);
}

void CalDavPublisher::authenticate(QNetworkReply* reply, QAuthenticator* authenticator) {
    // Asked a second time for the same request, the server has refused them: the request
    // then ends with its 401.
    if (!credentials_ || answered_.contains(reply)) {
        return;
    }
    answered_.append(reply);
    authenticator->setUser(credentials_->login);
    authenticator->setPassword(credentials_->password);
}

} // namespace vexo
