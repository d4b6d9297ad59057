#pragma once

#include "export/DavClient.h"
#include "export/IcalExport.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>
#include <vector>

namespace vexo {

// The failure of a write that found its object changed on the server (%1 the object).
inline const QString publishConflictMessage =
    QStringLiteral("%1 was changed on the server while publishing: nothing was overwritten; "
                   "publish again to send the list's state.");

// Checks that the client's collection is a calendar that takes tasks; throws DavError.
void checkCalendarCollection(DavClient& client);
// The same in two steps, for a caller that sends the request beside others.
DavRequest calendarCheck(const QUrl& collectionUrl);
void checkCalendarAnswer(const QUrl& collectionUrl, const DavResponse& response);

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
// task is not sent again; every write is conditional on the object's ETag (or on there being
// no object yet), so that a change made meanwhile on the server is reported, not overwritten.
class CalDavPublisher {
public:
    explicit CalDavPublisher(DavClient& client);

    // Throws DavError at the first failure; what was sent before it stays sent.
    PublishSummary publish(const std::vector<ical::Todo>& todos);

private:
    struct Listed {
        QUrl url; // the href the server listed
        QByteArray etag;
        QByteArray fingerprint;
        QByteArray content; // a hash of the object as listed
    };

    QHash<QString, Listed> listOwnObjects();
    // Gives the listed objects that are to be written and came without an ETag the one they
    // have now, and the fingerprint that goes with it.
    void fetchMissingEtags(QHash<QString, Listed>& listed, const QSet<QString>& written);

    DavClient& client_;
};

} // namespace vexo
