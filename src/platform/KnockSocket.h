#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <memory>
#include <sys/types.h>

namespace vexo {

// A Unix socket file through which one process tells another of its user that it is there: a
// connection carries nothing, it only knocks. The file can be reached by its user alone.
class KnockServer : public QObject {
    Q_OBJECT
public:
    KnockServer() = default;
    ~KnockServer() override;
    Q_DISABLE_COPY_MOVE(KnockServer)

    // Serves at path; a socket file there that no server of this user answers any longer (left
    // by a process that crashed) is taken over. False when the path is taken otherwise.
    bool listen(const QString& path);
    // Stops serving and removes the socket file, unless another server has taken it over since.
    void close();
    bool isListening() const { return fd_ >= 0; }

Q_SIGNALS:
    // Once for every connection that knocked.
    void knocked();

private:
    bool bindAt(const QByteArray& path);
    void acceptKnocks();

    int fd_ = -1;
    QByteArray path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// Whether a server of this user answers at path within the time: the path must be a socket file
// of this user.
bool knockAt(const QString& path, int timeoutMilliseconds);

} // namespace vexo
