#include "export/Netrc.h"
#include "platform/Error.h"
#include "support/TestDoubles.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vexo;

namespace {

TEST(Netrc, FindsTheMachinesEntryElseTheDefault) {
    test::TestContext t;
    const QString path = test::writeFile(t.path("netrc"), "# comment line\n"
                                                          "machine other.example login o password op\n"
                                                          "machine dav.example.org\n"
                                                          "  login alice\n"
                                                          "  password se#cret\n"
                                                          "macdef init\n"
                                                          "machine dav.example.org login mallory password m\n"
                                                          "\n"
                                                          "machine DAV.example.org login second password s\n"
                                                          "default login anyone password any\n");
    struct Case {
        QString host;
        QString login;
        QString password;
    };
    const Case cases[] = {
        {"dav.example.org", "alice", "se#cret"}, // the first entry counts; a macro holds none
        {"Dav.Example.Org", "alice", "se#cret"}, // host names ignore case
        {"other.example", "o", "op"},
        {"unknown.example", "anyone", "any"},
    };
    for (const Case& c : cases) {
        const std::optional<Credentials> found = netrcCredentials(path, c.host);
        ASSERT_TRUE(found.has_value()) << c.host.toStdString();
        EXPECT_EQ(found->login, c.login);
        EXPECT_EQ(found->password, c.password);
    }
    const QString noDefault = test::writeFile(t.path("netrc2"), "machine a login x password y");
    EXPECT_FALSE(netrcCredentials(noDefault, "b").has_value());
    EXPECT_FALSE(netrcCredentials(t.path("missing"), "a").has_value());
}

TEST(Netrc, AFileThatCannotBeReadIsAFailure) {
    test::TestContext t;
    QDir(t.dir()).mkdir("netrc");
    EXPECT_THROW(netrcCredentials(t.path("netrc"), "a"), FileError);
}

} // namespace
