#pragma once

#include "export/IcalExport.h"
#include "export/Netrc.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QUrl>
#include <initializer_list>
#include <optional>
#include <vector>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;

namespace vexo {

// Why publishing stopped, in words for the user.
class PublishError : public Error {
public:
    using Error::Error;
};

// What one publication did.
struct PublishSummary {
    int created = 0;
    int updated = 0;
    int unchanged = 0;
    int deleted = 0;
};

// Mirrors the visible tasks into one CalDAV calendar collection: each task is one calendar
// object named by its UID (UID.ics). The objects it made are those whose name begins with the
// identifier prefix (TaskIdentity); only those are updated or deleted, every other object of
// the collection is left alone. Each object carries a fingerprint of its task, so an unchanged
// task is not sent again; every write is conditional on the ETag listed (or on there being no
// object yet), so that a change made meanwhile on the server is reported, not overwritten.
// Runs its own event loop for each step; the caller needs a QCoreApplication.
class CalDavPublisher : public QObject {
    Q_OBJECT
public:
    // credentialsSource names where the credentials came from, for the messages.
    CalDavPublisher(const QUrl& collection, std::optional<Credentials> credentials,
                    QString credentialsSource);
    ~CalDavPublisher() override;

    // Throws PublishError at the first failure; what was sent before it stays sent.
    PublishSummary publish(const std::vector<ical::Todo>& todos);

private:
    struct Listed {
        QByteArray etag;
        QByteArray fingerprint;
    };
    struct Request {
        QByteArray verb;
        QUrl url;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QString object; // the object's name for messages; empty for the collection
    };
    struct Response {
        int status = 0;
        QByteArray body;
    };

    void checkCalendar();
    QHash<QString, Listed> listOwnObjects();
    // Sends the requests, several at a time; throws at the first failure.
    void sendAll(const std::vector<Request>& requests);
    Response send(const Request& request);
    QNetworkReply* start(const Request& request);
    Response finish(QNetworkReply* reply, const Request& request, std::initializer_list<int> accepted);
    void authenticate(QNetworkReply* reply, QAuthenticator* authenticator);
    QUrl objectUrl(const QString& name) const;

    QUrl collection_;
    std::optional<Credentials> credentials_;
    QString credentialsSource_;
    QNetworkAccessManager* network_;
    QList<QNetworkReply*> answered_;
};

} // namespace vexo
