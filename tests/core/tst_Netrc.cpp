/*
 * Checks how the login and password for a host are looked up in a netrc file. Each test writes
 * such a file into its own directory and asks netrcCredentials for a host. The answer has three
 * forms: credentials from the matching or the default entry, nothing when no entry fits or the
 * file is missing, and a FileError when the file is open to others or can't be read.
 */
#include "export/Netrc.h"
#include "platform/Error.h"
#include "support/TestDoubles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vexo;

namespace {

// A netrc as ftp wants it: the user's own, mode 600.
QString writeNetrc(const QString& path, const QByteArray& text) {
    test::writeFile(path, text);
    // Set explicitly, because the mode of a new file depends on the umask of whoever runs the
    // tests, and a file that the group can read would be refused.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

TEST(Netrc, ReadsEntriesAsTheStandardToolsDo) {
    test::TestContext t;
    // A # begins a comment between entries but is part of a password, as in se#cret and
    // #not-a-comment. A macro runs to the next empty line, so the entry for mallory inside it does
    // not count.
    const QString path = writeNetrc(
        t.path("netrc"), "# comment line\n"
                         "default login anyone password any\n"
                         "machine other.example login o password op # a comment\n"
                         "machine dav.example.org\n"
                         "  login alice\n"
                         "  password se#cret\n"
                         "macdef init\n"
                         "machine dav.example.org login mallory password m\n"
                         "  cd /pub\n"
                         "\n"
                         "machine DAV.example.org login second password s\n"
                         "machine \"quoted.example\" login \"a b\" password \"say \\\"hi\\\" \\\\o/\"\n"
                         "machine escaped.example login a\\ b password #not-a-comment\n"
                         "machine after.macro.example login m2\n"
                         "macdef last\n"
                         "machine unended.example login x password y\n");
    struct Case {
        QString host;
        QString login;
        QString password;
    };
    // An entry without a password gives an empty one, as for after.macro.example; it does not
    // borrow the password of the default entry.
    const Case cases[] = {
        {"dav.example.org", "alice", "se#cret"}, // the first entry counts; a macro holds none
        {"Dav.Example.Org", "alice", "se#cret"}, // host names ignore case
        {"other.example", "o", "op"},
        {"quoted.example", "a b", "say \"hi\" \\o/"},
        {"escaped.example", "a b", "#not-a-comment"},
        {"after.macro.example", "m2", ""},
        {"unended.example", "anyone", "any"}, // in a macro that runs to the end of the file
        {"unknown.example", "anyone", "any"}, // the default, though it comes first
    };
    for (const Case& c : cases) {
        const std::optional<Credentials> found = netrcCredentials(path, c.host);
        ASSERT_TRUE(found.has_value()) << c.host.toStdString();
        EXPECT_EQ(found->login, c.login) << c.host.toStdString();
        EXPECT_EQ(found->password, c.password) << c.host.toStdString();
    }
    const QString noDefault = writeNetrc(t.path("netrc2"), "machine a login x password y");
    EXPECT_FALSE(netrcCredentials(noDefault, "b").has_value());
    // A missing file is no error and gives the same answer as a file without a fitting entry.
    EXPECT_FALSE(netrcCredentials(t.path("missing"), "a").has_value());
}

TEST(Netrc, AFileOthersCanReadOrChangeIsRefused) {
    test::TestContext t;
    const QString path = writeNetrc(t.path("netrc"), "default login a password b\n");
    for (const QFileDevice::Permissions extra :
         {QFileDevice::Permissions(QFileDevice::ReadGroup), QFileDevice::Permissions(QFileDevice::ReadOther),
          QFileDevice::Permissions(QFileDevice::WriteGroup)}) {
        // Sets the whole mode anew each time, so the extra bits don't add up: the file is 640,
        // then 604, then 620, and each one alone must be enough for a refusal.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | extra);
        try {
            netrcCredentials(path, "a");
            ADD_FAILURE() << "a file that others may read or change is used";
        } catch (const FileError& error) {
            EXPECT_TRUE(error.description().contains(QStringLiteral("chmod 600"))) << error.what();
        }
    }
}

TEST(Netrc, AFileThatCannotBeReadIsAFailure) {
    test::TestContext t;
    // A directory in place of the file can't be read as one by any user, whereas permission bits
    // would not stop a test run as root.
    QDir(t.dir()).mkdir("netrc");
    EXPECT_THROW(netrcCredentials(t.path("netrc"), "a"), FileError);
}

} // namespace
