// Every seed of the fuzz corpus and every input the fuzzer once found a fault with runs
// through the same pipeline as the fuzz target, so the sanitizer build of the suite sees them.
#include "ListFilePipeline.h"
#include "support/TestDoubles.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(FuzzRegressions, EverySeedAndFoundInputRunsThroughThePipeline) {
    const QStringList inputs =
        vexo::test::filesIn(VEXO_FUZZ_DIR "/corpus") + vexo::test::filesIn(VEXO_FUZZ_DIR "/regressions");
    ASSERT_FALSE(inputs.isEmpty());
    for (const QString& input : inputs) {
        SCOPED_TRACE(input.toStdString());
        vexo::test::TestContext t;
        vexo::fuzz::runListFilePipeline(vexo::test::readFile(input), t.dir());
    }
}

TEST(FuzzRegressions, TheSampleListGoesAllTheWayThrough) {
    vexo::test::TestContext t;
    vexo::fuzz::runListFilePipeline(vexo::test::readFile(VEXO_FUZZ_DIR "/corpus/sample.xml"), t.dir());
    EXPECT_TRUE(vexo::test::readFile(t.path("list.ics")).contains("BEGIN:VTODO"));
    EXPECT_TRUE(vexo::test::readFile(t.path("list.html")).contains("<tr>"));
    EXPECT_TRUE(vexo::test::readFile(t.path("list.xml")).contains("<VexoTaskList"));
}

} // namespace
