#pragma once

#include "export/Netrc.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;

namespace vexo {

// How long a run may talk to the server unless the user says otherwise.
inline constexpr int defaultDeadlineSeconds = 3600;
inline constexpr int maxDeadlineSeconds = 7 * 24 * 3600;

// Why talking to a CalDAV server stopped, in words for the user.
class DavError : public Error {
public:
    using Error::Error;
};

// Whether two URLs share scheme, host and port (default ports filled in): credentials and
// requests never leave the origin of the collection the user named.
bool isSameOrigin(const QUrl& a, const QUrl& b);

// The href of a listing, resolved against the collection, when it names an object directly
// inside the collection (same origin, one path segment below it); nothing otherwise. Paths
// are compared decoded, so that "%40" and "@" are the same place.
std::optional<QUrl> memberOfCollection(const QUrl& collection, const QString& href);

// The decoded name of an object's URL (its last path segment).
QString objectName(const QUrl& object);

// The URL of a new object of the collection: the collection's path, as the user gave it,
// with the name percent-encoded once.
QUrl newObjectUrl(const QUrl& collection, const QString& name);

// Whether an ETag can be sent back in If-Match as it came: no control characters, which
// would end or split the header line.
bool isUsableEtag(QByteArrayView etag);

struct DavRequest {
    QByteArray verb;
    QUrl url;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QString object;                  // the object's name for messages; empty for the collection
    std::vector<int> accepted;       // the statuses that are an answer; any other is a failure
    qint64 maxAnswerBytes = 1 << 20; // larger answers are refused
};

struct DavResponse {
    int status = 0;
    QByteArray body;
    QByteArray etag; // the ETag header, if any
    QUrl url;        // where the answer came from, after redirects within the origin
};

// The one way to the server for publishing and sync. It keeps these rules for every request:
// - credentials (from ~/.netrc) go only to the scheme, host and port of the collection; a
//   redirect elsewhere, https to http included, stops the run before anything is sent there,
//   and at most a few redirects are followed within the origin; they go (HTTP Basic) with
//   every request, and a refused password is never sent again for the same request;
// - every answer is bounded (DavRequest::maxAnswerBytes), every request gives up when the
//   server stops sending, and the whole run has a deadline.
// Failures throw DavError. Runs its own event loop for each call; the caller needs a
// QCoreApplication.
class DavClient : public QObject {
    Q_OBJECT
public:
    // credentialsSource names where the credentials came from, for the messages;
    // conflictMessage is the failure of a write whose condition no longer holds (%1 the
    // object); deadlineSeconds bounds everything this client sends.
    DavClient(const QUrl& collection, std::optional<Credentials> credentials, QString credentialsSource,
              QString conflictMessage, int deadlineSeconds);
    ~DavClient() override;

    // The collection's URL, with a final slash.
    const QUrl& collection() const { return collection_; }

    DavResponse send(const DavRequest& request);

    // Sends the requests, several at a time, and hands each answer to answered in the order
    // they arrive. The first failure stops the starting of further requests; the running ones
    // are waited for, then it is thrown. meanwhile (which must not throw) runs once, as soon as
    // the first requests are sent, while their answers are awaited.
    void sendAll(const std::vector<DavRequest>& requests,
                 const std::function<void(std::size_t index, const DavResponse&)>& answered,
                 const std::function<void()>& meanwhile = {});

private:
    struct Exchange;

    void start(Exchange& exchange);
    // True when the exchange is over (answered or failed), false when it was sent on.
    bool settle(Exchange& exchange);
    void authenticate(QNetworkReply* reply, QAuthenticator* authenticator);
    [[noreturn]] void fail(const Exchange& exchange, QNetworkReply* reply);
    void abortAll();

    QUrl collection_;
    std::optional<Credentials> credentials_;
    QString credentialsSource_;
    QString conflictMessage_;
    int deadlineSeconds_;
    QDeadlineTimer deadline_;
    bool expired_ = false;
    QNetworkAccessManager* network_;
    QList<Exchange*> running_;
};

} // namespace vexo
