// The socket through which a second instance finds the window that shows its list: it answers
// its user only, takes over what a crashed process left, and never takes or removes what is
// another's.
#include "platform/KnockSocket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vexo {
namespace {

// Runs the event loop until the condition holds, at most five seconds.
bool eventually(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return condition();
}

// A socket file as a process leaves it when it is killed: bound, then nobody serves it.
void leaveDeadSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray file = QFile::encodeName(path);
    std::memcpy(address.sun_path, file.constData(), static_cast<std::size_t>(file.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

class KnockSocketTest : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("vexotodo-list")) const {
        return folder.filePath(name);
    }

    QTemporaryDir folder;
};

TEST_F(KnockSocketTest, AServerAnswersItsUserOnlyAndTellsOfEveryKnock) {
    KnockServer server;
    int knocks = 0;
    QObject::connect(&server, &KnockServer::knocked, [&] { ++knocks; });
    ASSERT_TRUE(server.listen(path()));
    struct stat file {};
    ASSERT_EQ(::lstat(QFile::encodeName(path()).constData(), &file), 0);
    EXPECT_TRUE(S_ISSOCK(file.st_mode));
    EXPECT_EQ(file.st_mode & 07777, static_cast<mode_t>(S_IRUSR | S_IWUSR));
    // Nothing but the socket is left where it was made.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList{QStringLiteral("vexotodo-list")});

    EXPECT_TRUE(knockAt(path(), 1000));
    EXPECT_TRUE(knockAt(path(), 1000));
    EXPECT_TRUE(eventually([&] { return knocks == 2; }));
    EXPECT_EQ(knocks, 2);

    // A second server is refused while the first serves, and the first still answers.
    KnockServer second;
    EXPECT_FALSE(second.listen(path()));
    EXPECT_TRUE(knockAt(path(), 1000));

    server.close();
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_FALSE(knockAt(path(), 1000));
    EXPECT_TRUE(second.listen(path()));
    EXPECT_TRUE(knockAt(path(), 1000));
}

TEST_F(KnockSocketTest, ASocketLeftByACrashIsTakenOver) {
    leaveDeadSocket(path());
    ASSERT_TRUE(QFile::exists(path()));
    EXPECT_FALSE(knockAt(path(), 1000));
    KnockServer server;
    ASSERT_TRUE(server.listen(path()));
    EXPECT_TRUE(knockAt(path(), 1000));
}

TEST_F(KnockSocketTest, WhatIsNotAnOwnSocketIsNeitherAnsweredNorTakenNorRemoved) {
    KnockServer live;
    ASSERT_TRUE(live.listen(path(QStringLiteral("live"))));
    QFile plain(path(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("kept");
    plain.close();
    ASSERT_TRUE(QFile::link(path(QStringLiteral("live")), path(QStringLiteral("link"))));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder")));
    const QString tooLong = path(QString(200, QLatin1Char('x')));

    for (const QString& name : {QStringLiteral("plain"), QStringLiteral("link"), QStringLiteral("folder")}) {
        EXPECT_FALSE(knockAt(path(name), 1000)) << name.toStdString();
        KnockServer server;
        EXPECT_FALSE(server.listen(path(name))) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path(name)) || QFileInfo(path(name)).isSymLink()) << name.toStdString();
    }
    QFile kept(path(QStringLiteral("plain")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
    EXPECT_TRUE(knockAt(path(QStringLiteral("live")), 1000));

    KnockServer server;
    EXPECT_FALSE(server.listen(tooLong));
    EXPECT_FALSE(knockAt(tooLong, 1000));
}

TEST_F(KnockSocketTest, ClosingLeavesTheSocketOfAServerThatTookOverSince) {
    KnockServer stalled;
    ASSERT_TRUE(stalled.listen(path()));
    // Another process found it dead (it did not answer in time) and put its own there.
    ASSERT_TRUE(QFile::remove(path()));
    KnockServer successor;
    ASSERT_TRUE(successor.listen(path()));
    stalled.close();
    EXPECT_TRUE(QFile::exists(path()));
    EXPECT_TRUE(knockAt(path(), 1000));
}

} // namespace
} // namespace vexo
