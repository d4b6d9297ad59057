/*
 * Keeps a list from being opened in two windows by giving each list a socket path that any
 * instance can work out for itself. The window listens at the path of the list it shows; another
 * instance knocks there, and an answer means the list is already open and its window gets raised.
 */
#include "app/ListInstances.h"

#include "model/ListFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QWidget>
#include <unistd.h>

namespace vexo {

namespace {

// A running instance answers at once; a socket nobody serves (a crashed one) refuses at once.
constexpr int connectMilliseconds = 1000;

} // namespace

ListInstances::ListInstances(QWidget& window) : window_(window) {
    connect(&server_, &KnockServer::knocked, this, &ListInstances::raiseWindow);
}

QString ListInstances::socketPath(const QString& listPath) {
    const QByteArray key = QByteArray::number(::getuid()) + '\n' + resolvedTarget(listPath).toUtf8();
    // The first 32 hex digits of the hash give a name of fixed length, however long the list's
    // path is.
    return QDir::tempPath() + QStringLiteral("/vexotodo-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
}

void ListInstances::showing(const QString& listPath) {
    const QString path = listPath.isEmpty() ? QString() : socketPath(listPath);
    if (path == shown_) {
        return;
    }
    // The socket of the former list is closed first, so that a knock for that list no longer
    // raises this window.
    server_.close();
    shown_ = path;
    if (!path.isEmpty()) {
        server_.listen(path);
    }
}

bool ListInstances::handOver(const QString& listPath) const {
    const QString path = socketPath(listPath);
    // A list that this very window shows gives false without a knock.
    return path != shown_ && knockAt(path, connectMilliseconds);
}

bool ListInstances::handOverToRunning(const QString& listPath) {
    return knockAt(socketPath(listPath), connectMilliseconds);
}

void ListInstances::raiseWindow() {
    // raise alone would not bring back a minimised window, so it is restored first.
    window_.showNormal();
    window_.raise();
    window_.activateWindow();
}

} // namespace vexo
