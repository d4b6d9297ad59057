/*
 * Tests the rules by which the DAV client handles URLs and etags, without any network. They cover
 * which URLs share the collection's origin, which hrefs from a server name an object of the
 * collection, how the URL of a new object is formed, and which etags may be sent back. Each test
 * runs a small table of inputs and names the failing one in its message.
 */
#include "export/DavClient.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace vexo;

namespace {

// Upper case in the host and a written default port make no difference: 443 belongs to https and
// 80 to http. Scheme, port and the whole host must match, so a host that merely begins with the
// collection's name is another origin.
TEST(DavClient, TheOriginIsSchemeHostAndPort) {
    const QUrl collection("https://dav.example.org/alice/tasks/");
    struct Case {
        const char* url;
        bool same;
    };
    const Case cases[] = {
        {"https://dav.example.org/elsewhere/", true},
        {"https://DAV.example.org:443/alice/tasks/x.ics", true},
        {"http://dav.example.org/alice/tasks/", false}, // https to http
        {"https://dav.example.org:8443/alice/tasks/", false},
        {"https://evil.example.org/alice/tasks/", false},
        {"https://dav.example.org.evil.example/alice/tasks/", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSameOrigin(collection, QUrl(c.url)), c.same) << c.url;
    }
    EXPECT_TRUE(isSameOrigin(QUrl("http://h/"), QUrl("http://h:80/a")));
}

// Paths are compared by meaning, not spelling: %40 and @ are the same, and a bare name is resolved
// against the collection. The collection itself, deeper paths and paths that leave it through ".."
// are refused. So is a%2Fb.ics, whose decoded name would contain a slash.
TEST(DavClient, OnlyHrefsDirectlyInsideTheCollectionAreItsObjects) {
    const QUrl collection("https://h.example/dav/alice%40example.org/my tasks/");
    struct Case {
        const char* href;
        const char* name; // nullptr: not an object of the collection
    };
    const Case cases[] = {
        {"/dav/alice%40example.org/my%20tasks/vexotodo-1.ics", "vexotodo-1.ics"},
        {"/dav/alice@example.org/my%20tasks/vexotodo-2.ics", "vexotodo-2.ics"},
        {"vexotodo-3.ics", "vexotodo-3.ics"},
        {"https://h.example/dav/alice%40example.org/my%20tasks/K%C3%BCche.ics", "K\u00fcche.ics"},
        {"/dav/alice%40example.org/my%20tasks/", nullptr},
        {"/dav/alice%40example.org/my%20tasks/sub/vexotodo-4.ics", nullptr},
        {"/dav/alice%40example.org/my%20tasks/a%2Fb.ics", nullptr},
        {"/dav/alice%40example.org/my%20tasks/../vexotodo-5.ics", nullptr},
        {"/dav/bob/my%20tasks/vexotodo-6.ics", nullptr},
        {"https://other.example/dav/alice%40example.org/my%20tasks/vexotodo-7.ics", nullptr},
        {"http://h.example/dav/alice%40example.org/my%20tasks/vexotodo-8.ics", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> member = memberOfCollection(collection, QString::fromUtf8(c.href));
        ASSERT_EQ(member.has_value(), c.name != nullptr) << c.href;
        if (member) {
            EXPECT_EQ(objectName(*member), QString::fromUtf8(c.name)) << c.href;
        }
    }
}

// An existing %40 must stay as it is and not become %2540, while a plain space or ü still gets
// encoded. FullyEncoded is needed for the comparison, because the default form of toString() shows
// some characters decoded.
TEST(DavClient, ANewObjectsPathIsEncodedOnce) {
    struct Case {
        const char* collection;
        const char* expected;
    };
    const Case cases[] = {
        {"https://h/remote.php/dav/calendars/alice%40example.org/personal/",
         "https://h/remote.php/dav/calendars/alice%40example.org/personal/vexotodo-1.ics"},
        {"https://h/my tasks/", "https://h/my%20tasks/vexotodo-1.ics"},
        {"https://h/K\u00fcche/", "https://h/K%C3%BCche/vexotodo-1.ics"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(newObjectUrl(QUrl(QString::fromUtf8(c.collection)), "vexotodo-1.ics")
                      .toString(QUrl::FullyEncoded),
                  QString::fromUtf8(c.expected));
    }
}

// A line break inside an etag would end its header line and begin another, such as "X: 1". Tab,
// DEL and the empty string are refused as well; spaces and the weak form W/ are accepted.
TEST(DavClient, AnEtagWithControlCharactersIsNotSentBack) {
    EXPECT_TRUE(isUsableEtag("\"abc-1\""));
    EXPECT_TRUE(isUsableEtag("W/\"a b\""));
    for (const char* etag : {"", "\"a\"\r\nX: 1", "\"a\nb\"", "\"a\tb\"", "\"a\x7f\""}) {
        EXPECT_FALSE(isUsableEtag(etag)) << etag;
    }
}

} // namespace
