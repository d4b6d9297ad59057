#include "app/ListInstances.h"

#include "model/ListFile.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QWidget>
#include <unistd.h>

namespace vexo {

namespace {

// A running instance answers at once; a socket nobody serves (a crashed one) refuses at once.
constexpr int connectMilliseconds = 1000;

} // namespace

ListInstances::ListInstances(QWidget& window) : window_(window) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
            raiseWindow();
        }
    });
}

QString ListInstances::serverName(const QString& listPath) {
    const QByteArray key = QByteArray::number(::getuid()) + '\n' + resolvedTarget(listPath).toUtf8();
    return QStringLiteral("vexotodo-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
}

void ListInstances::showing(const QString& listPath) {
    const QString name = listPath.isEmpty() ? QString() : serverName(listPath);
    if (name == shown_) {
        return;
    }
    server_.close();
    shown_ = name;
    if (name.isEmpty()) {
        return;
    }
    // A socket left by an instance that crashed is taken over; one a live window serves is not.
    if (!server_.listen(name) && !answers(name)) {
        QLocalServer::removeServer(name);
        server_.listen(name);
    }
}

bool ListInstances::handOver(const QString& listPath) const {
    const QString name = serverName(listPath);
    return name != shown_ && answers(name);
}

bool ListInstances::handOverToRunning(const QString& listPath) {
    return answers(serverName(listPath));
}

bool ListInstances::answers(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(connectMilliseconds)) {
        return false;
    }
    socket.disconnectFromServer();
    return true;
}

void ListInstances::raiseWindow() {
    window_.showNormal();
    window_.raise();
    window_.activateWindow();
}

} // namespace vexo
