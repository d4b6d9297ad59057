#include "platform/mdFiles.h"
#include "support/TestDoubles.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vexo;

namespace {

TEST(mdFiles, OnlyReadableRegularFilesExist) {
    test::TestContext t;
    const QString file = test::writeFile(t.path("list.xml"), "<x/>");
    QDir(t.dir()).mkdir("folder");
    const QString fifo = t.path("pipe");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);

    EXPECT_TRUE(mdFiles::fileExists(file));
    EXPECT_FALSE(mdFiles::fileExists(t.path("missing.xml")));
    EXPECT_FALSE(mdFiles::fileExists(""));
    EXPECT_FALSE(mdFiles::fileExists(t.path("folder")));
    EXPECT_FALSE(mdFiles::fileExists("/dev/null"));
    // A pipe without a writer would block an open for reading; it is no file.
    EXPECT_FALSE(mdFiles::fileExists(fifo));
}

} // namespace
