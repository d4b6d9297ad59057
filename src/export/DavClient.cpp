/*
 * Sends WebDAV requests over Qt's asynchronous network classes and lets the caller wait for the
 * answers. Each request gets an Exchange: start() puts it on the wire and collects the body, and
 * when the reply finishes, settle() accepts the answer, follows a redirect by calling start()
 * again, or throws, mostly through fail(). The error is kept in the Exchange, and done() wakes
 * send() or sendAll(), which wait in a local event loop and throw it after that loop has ended.
 * One deadline, counted from the construction of the client, covers all its requests.
 */
#include "export/DavClient.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

namespace vexo {

namespace {

constexpr int requestsInFlight = 6;
constexpr int maxRedirects = 3;
// A server answers a listing of a large collection only when it has read it all: Radicale
// takes minutes for 10,000 objects it has not read before.
constexpr int stallSeconds = 300;

int defaultPort(const QString& scheme) {
    return scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1;
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Whether a WWW-Authenticate header (several challenges joined by commas) offers Basic.
bool offersBasic(const QByteArray& challenges) {
    // The scheme must stand at the start or after a comma and end at a space or the end of the
    // text: "Digest realm=x, Basic realm=y" matches, while a realm that merely contains the word
    // does not.
    static const QRegularExpression basic(QStringLiteral("(^|,)\\s*basic(\\s|$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    return basic.match(QString::fromLatin1(challenges)).hasMatch();
}

QString sizeText(qint64 bytes) {
    // The shift rounds down: 67108864 bytes give "64 MiB", 1500000 give "1 MiB".
    return bytes >= (1 << 20) ? QStringLiteral("%1 MiB").arg(bytes >> 20)
                              : QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace

bool isSameOrigin(const QUrl& a, const QUrl& b) {
    const QString scheme = a.scheme().toLower();
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(scheme)) == b.port(defaultPort(scheme));
}

std::optional<QUrl> memberOfCollection(const QUrl& collection, const QString& href) {
    const QUrl member = collection.resolved(QUrl(href, QUrl::StrictMode));
    if (!member.isValid() || !isSameOrigin(member, collection)) {
        return std::nullopt;
    }
    // Decoded paths are compared, so an href that is percent-encoded differently still matches.
    // The folder must end in a slash, as the DavClient constructor ensures for its own; without it
    // "/cal" would also match "/calendar/a.ics".
    const QString folder = collection.path(QUrl::FullyDecoded);
    const QString path = member.path(QUrl::FullyDecoded);
    if (!path.startsWith(folder)) {
        return std::nullopt;
    }
    const QString name = path.mid(folder.size());
    // For the folder "/cal/", "/cal/a.ics" is a member; "/cal/" itself leaves an empty name, and
    // "/cal/sub/a.ics" leaves a slash, so both are turned down.
    if (name.isEmpty() || name.contains(u'/') || name == u"." || name == u"..") {
        return std::nullopt;
    }
    return member;
}

QString objectName(const QUrl& object) {
    const QString path = object.path(QUrl::FullyDecoded);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QUrl newObjectUrl(const QUrl& collection, const QString& name) {
    QUrl url = collection;
    // Tolerant, not decoded: the collection's path is already encoded and stays as it is.
    url.setPath(collection.path(QUrl::FullyEncoded) + QString::fromLatin1(QUrl::toPercentEncoding(name)),
                QUrl::TolerantMode);
    return url;
}

bool isUsableEtag(QByteArrayView etag) {
    return !etag.isEmpty() && std::none_of(etag.begin(), etag.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and would
        // be refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

namespace {

// What has arrived, up to one byte past the bound; a read of the bound itself would allocate
// it for every piece.
template <typename Exchange> void readAvailable(Exchange& exchange, QNetworkReply* reply) {
    // The extra byte is what shows an excess: with a bound of 10 and 8 bytes held, up to 3 more
    // are read, and a size of 11 tells that the answer is too large.
    const qint64 room = exchange.request.maxAnswerBytes + 1 - exchange.body.size();
    exchange.body.append(reply->read(std::min(room, reply->bytesAvailable())));
}

} // namespace

struct DavClient::Exchange {
    explicit Exchange(const DavRequest& r) : request(r), url(r.url) {}

    // Only a reference is held, so the caller's request must outlive the exchange; a redirect
    // sends its verb, headers and body again.
    const DavRequest& request;
    QUrl url;
    QNetworkReply* reply = nullptr;
    QByteArray body;
    int redirects = 0;
    bool tooLarge = false;
    std::optional<DavError> failure;
    DavResponse response;
    std::function<void()> done;
};

DavClient::DavClient(const QUrl& collection, std::optional<Credentials> credentials,
                     QString credentialsSource, QString conflictMessage, int deadlineSeconds)
    : collection_(collection), credentials_(std::move(credentials)),
      credentialsSource_(std::move(credentialsSource)), conflictMessage_(std::move(conflictMessage)),
      deadlineSeconds_(deadlineSeconds), deadline_(std::chrono::seconds(deadlineSeconds)),
      network_(new QNetworkAccessManager(this)) {
    // Member names are appended to this path and cut off behind it, so "/cal" is stored as
    // "/cal/". The encoded form is set in tolerant mode to keep existing percent escapes.
    if (!collection_.path().endsWith(u'/')) {
        collection_.setPath(collection_.path(QUrl::FullyEncoded) + u'/', QUrl::TolerantMode);
    }
    connect(network_, &QNetworkAccessManager::authenticationRequired, this, &DavClient::authenticate);
    auto* deadlineTimer = new QTimer(this);
    deadlineTimer->setSingleShot(true);
    connect(deadlineTimer, &QTimer::timeout, this, [this] {
        // The flag must be set before the abort, because an aborted reply can finish within that
        // call, and settle() then needs it to tell the deadline from a stall.
        expired_ = true;
        abortAll();
    });
    deadlineTimer->start(std::chrono::seconds(deadlineSeconds));
}

DavClient::~DavClient() = default;

void DavClient::start(Exchange& exchange) {
    const DavRequest& request = exchange.request;
    QNetworkRequest networkRequest(exchange.url);
    // Redirects are followed here, where their target is checked, never by Qt.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    // A transfer timeout of 0 would switch the timeout off in Qt, so at least one millisecond is
    // set even when the deadline has passed.
    const qint64 left = std::max<qint64>(1, deadline_.remainingTime());
    networkRequest.setTransferTimeout(static_cast<int>(std::min<qint64>(left, stallSeconds * 1000)));
    for (const auto& [name, value] : request.headers) {
        networkRequest.setRawHeader(name, value);
    }
    networkRequest.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // Every request carries them, as curl sends a netrc's: exchange.url is always of the
    // collection's origin (settle() follows no other redirect), and no 401 round trip is
    // spent on each request.
    if (credentials_) {
        networkRequest.setRawHeader(
            "Authorization",
            "Basic " + (credentials_->login + u':' + credentials_->password).toUtf8().toBase64());
    }
    // After a redirect the same exchange starts again, and the body of the redirect answer must
    // not be counted or returned with the next one.
    exchange.body.clear();
    exchange.tooLarge = false;
    QNetworkReply* reply = network_->sendCustomRequest(networkRequest, request.verb, request.body);
    exchange.reply = reply;
    running_.append(&exchange);
    const auto refuseTooLarge = [&exchange, reply] {
        // Set before abort(), which can deliver the finished signal at once; settle() and fail()
        // read the flag there.
        exchange.tooLarge = true;
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [&exchange, reply, refuseTooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A declared length refuses the answer before its body is read. Where the server declares
        // none, the count in the readyRead handler sets the limit.
        if (length.isValid() && length.toLongLong() > exchange.request.maxAnswerBytes) {
            refuseTooLarge();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [&exchange, reply, refuseTooLarge] {
        readAvailable(exchange, reply);
        if (exchange.body.size() > exchange.request.maxAnswerBytes) {
            refuseTooLarge();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, &exchange, reply] {
        running_.removeAll(&exchange);
        reply->deleteLater();
        try {
            if (!settle(exchange)) {
                // A redirect has started a new reply for this exchange, whose own finished signal
                // will call done().
                return;
            }
        } catch (const DavError& error) {
            // Exceptions must not pass through Qt's signal delivery, so the error is stored and
            // thrown later by send() or sendAll().
            exchange.failure = error;
        }
        exchange.done();
    });
}

bool DavClient::settle(Exchange& exchange) {
    QNetworkReply* reply = exchange.reply;
    if (!exchange.tooLarge && !expired_) {
        // The last piece may still be unread when the reply finishes, so the bound is checked once
        // more after it.
        readAvailable(exchange, reply);
        exchange.tooLarge = exchange.body.size() > exchange.request.maxAnswerBytes;
    }
    // The attribute is absent when no HTTP answer came, which toInt() turns into 0. fail() throws
    // on every path, so nothing below runs after it.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0 || exchange.tooLarge || expired_) {
        fail(exchange, reply);
    }
    if (isRedirect(status)) {
        // Location may be relative, so it is resolved against the URL just answered. The origin
        // check comes before start(), which would otherwise send the credentials to another
        // server.
        const QUrl target = reply->url().resolved(reply->header(QNetworkRequest::LocationHeader).toUrl());
        if (!target.isValid() || !isSameOrigin(target, collection_)) {
            throw DavError(
                QStringLiteral("The server %1 sent the request for %2 on to %3, which is not the "
                               "server named; nothing was sent there.")
                    .arg(collection_.host(), exchange.url.toDisplayString(), target.toDisplayString()));
        }
        // Three redirects are followed; the fourth raises the count to 4 and ends the request.
        if (++exchange.redirects > maxRedirects) {
            throw DavError(QStringLiteral("The server %1 sent the request for %2 on more than %3 times.")
                               .arg(collection_.host(), exchange.request.url.toDisplayString())
                               .arg(maxRedirects));
        }
        exchange.url = target;
        start(exchange);
        return false;
    }
    if (std::find(exchange.request.accepted.begin(), exchange.request.accepted.end(), status) ==
        exchange.request.accepted.end()) {
        fail(exchange, reply);
    }
    // The URL returned is the one that finally answered, which differs from the requested one
    // after a redirect.
    exchange.response = {status, std::move(exchange.body), reply->rawHeader("ETag"), exchange.url};
    return true;
}

void DavClient::fail(const Exchange& exchange, QNetworkReply* reply) {
    const DavRequest& request = exchange.request;
    const QString where = request.object.isEmpty() ? collection_.toDisplayString() : request.object;
    const QString host = collection_.host();
    // The deadline and the size limit both end a reply through abort(), so they are tested before
    // the reply's own error, which would show them as a stall.
    if (expired_) {
        throw DavError(
            QStringLiteral("The server %1 did not finish within %2 seconds; nothing more was sent.")
                .arg(host)
                .arg(deadlineSeconds_));
    }
    if (exchange.tooLarge) {
        throw DavError(QStringLiteral("The server %1 sent more than %2 for %3, far more than a list needs: "
                                      "the answer was refused.")
                           .arg(host, sizeText(request.maxAnswerBytes), where));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // With those two ruled out, a cancelled request without a status is put down to the transfer
    // timeout set in start().
    if (status == 0 && reply->error() == QNetworkReply::OperationCanceledError) {
        throw DavError(QStringLiteral("The server %1 stopped answering %2: nothing came for %3 seconds.")
                           .arg(host, where)
                           .arg(std::min<qint64>(stallSeconds, deadlineSeconds_)));
    }
    if (status == 0) {
        throw DavError(
            QStringLiteral("Cannot reach %1: %2").arg(collection_.toDisplayString(), reply->errorString()));
    }
    switch (status) {
    // Three causes are told apart: no credentials at hand, a server that does not offer Basic, and
    // credentials that were sent and refused.
    case 401:
        if (!credentials_) {
            throw DavError(
                QStringLiteral("The server %1 asks for a user name and password; %2 has none for it.")
                    .arg(host, credentialsSource_));
        }
        if (!offersBasic(reply->rawHeader("WWW-Authenticate"))) {
            throw DavError(QStringLiteral("The server %1 asks for a kind of login other than Basic (%2), "
                                          "which is not sent.")
                               .arg(host, QString::fromLatin1(reply->rawHeader("WWW-Authenticate"))));
        }
        throw DavError(QStringLiteral("The server %1 refused the user name and password for it in %2.")
                           .arg(host, credentialsSource_));
    case 403:
        throw DavError(QStringLiteral("The server %1 does not let this user write %2.").arg(host, where));
    case 404:
        throw DavError(QStringLiteral("There is no collection at %1.").arg(where));
    // The server answers 412 when an If-Match or If-None-Match condition does not hold, meaning
    // that the object is not in the state the caller expected.
    case 412:
        throw DavError(conflictMessage_.arg(where));
    default:
        throw DavError(QStringLiteral("The server answered %1 %2 with %3 %4.")
                           .arg(QString::fromLatin1(request.verb), where, QString::number(status),
                                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
    }
}

DavResponse DavClient::send(const DavRequest& request) {
    QEventLoop loop;
    Exchange exchange(request);
    exchange.done = [&loop] { loop.quit(); };
    start(exchange);
    // The caller is blocked here, but the loop delivers the thread's other events too, so code run
    // by them can call back into the program. The exchange lives on this stack frame until done()
    // has ended the loop.
    loop.exec();
    if (exchange.failure) {
        throw *exchange.failure;
    }
    return std::move(exchange.response);
}

void DavClient::sendAll(const std::vector<DavRequest>& requests,
                        const std::function<void(std::size_t, const DavResponse&)>& answered,
                        const std::function<void()>& meanwhile) {
    // Signal handlers keep references to the exchanges, so each is allocated on its own and keeps
    // its address when the vector grows.
    std::vector<std::unique_ptr<Exchange>> exchanges;
    std::size_t next = 0;
    int inFlight = 0;
    std::optional<DavError> failure;
    QEventLoop loop;
    bool meanwhileRun = !meanwhile;
    const auto runMeanwhile = [&] {
        if (!meanwhileRun) {
            // Set before the call, so that an answer arriving while the caller's work runs cannot
            // start that work again. An empty function counts as run from the outset.
            meanwhileRun = true;
            meanwhile();
        }
    };
    std::function<void()> startNext;
    startNext = [&] {
        // At most six requests are open at once, and each answer makes room for the next. After a
        // failure none is started, but those in flight are awaited.
        while (!failure && next < requests.size() && inFlight < requestsInFlight) {
            const std::size_t index = next++;
            auto& exchange = exchanges.emplace_back(new Exchange(requests[index]));
            ++inFlight;
            exchange->done = [&, index, self = exchange.get()] {
                runMeanwhile();
                --inFlight;
                if (self->failure) {
                    // The first failure is kept; later ones are often only its consequence, and
                    // their answers are no longer passed on.
                    failure = failure ? failure : self->failure;
                } else if (!failure) {
                    try {
                        answered(index, self->response);
                    } catch (const DavError& error) {
                        failure = error;
                    }
                }
                startNext();
                // Tested after startNext(), so the loop ends only when no answer is pending and no
                // further request could be started.
                if (inFlight == 0) {
                    loop.quit();
                }
            };
            start(*exchange);
        }
    };
    startNext();
    // Once the first requests are on the wire, the caller's own work runs while they are answered.
    int sent = 0;
    // With ten requests, six start at once and the caller's work begins when the sixth has been
    // sent, or at the first completed exchange if that comes sooner. Using the loop as context
    // drops these connections when the function returns.
    const int firstRequests = inFlight;
    for (const auto& exchange : exchanges) {
        connect(exchange->reply, &QNetworkReply::requestSent, &loop, [&] {
            if (++sent == firstRequests) {
                runMeanwhile();
            }
        });
    }
    if (inFlight > 0) {
        loop.exec();
    }
    // Covers an empty request list, where no signal would have started the caller's work.
    runMeanwhile();
    if (failure) {
        throw *failure;
    }
}

void DavClient::authenticate(QNetworkReply*, QAuthenticator* authenticator) {
    // Qt would answer every new challenge (a new realm each time) with the same password, for
    // ever: the credentials go with every request instead, and Qt's authenticator stays
    // empty, which ends a refused request with its 401.
    *authenticator = QAuthenticator();
}

void DavClient::abortAll() {
    // Each abort can run the finished handler, which removes the exchange from running_, so the
    // loop goes over a copy.
    const QList<Exchange*> running = running_;
    for (Exchange* exchange : running) {
        exchange->reply->abort();
    }
}

} // namespace vexo
