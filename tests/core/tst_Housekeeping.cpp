/*
 * Tests two jobs done a step at a time: the highlight that points to hidden tasks, and the removal
 * of deleted tasks. The highlight is driven by repeated ticks that share a pending flag and a
 * signal state, and each tick returns a colour only when the colour has to change. The removal
 * takes one task per call and tells whether it found one, so a caller can repeat it until it
 * returns false.
 */
#include "document/TaskListDocument.h"
#include "model/Housekeeping.h"
#include "support/BoardFixtures.h"

#include <gtest/gtest.h>

using namespace vexo;
using namespace vexo::test;

namespace {

// The first call gives the highlight colour and keeps the one passed in. Nine calls give nothing,
// and the tenth after the start restores 0x00C0C0C0 and clears the request. From then on the
// function is idle.
TEST(FilterHighlight, RunsTenTicksAndRestoresTheColour) {
    bool pending = true;
    Housekeeping::FilterSignal signal;
    EXPECT_EQ(Housekeeping::tickFilterHighlight(pending, signal, 0x00C0C0C0), 0x0000FFFF);
    for (int tick = 1; tick <= 9; ++tick) {
        EXPECT_EQ(Housekeeping::tickFilterHighlight(pending, signal, 0x0000FFFF), std::nullopt) << tick;
        EXPECT_TRUE(pending);
    }
    EXPECT_EQ(Housekeeping::tickFilterHighlight(pending, signal, 0x0000FFFF), 0x00C0C0C0);
    EXPECT_FALSE(pending);
    EXPECT_EQ(Housekeeping::tickFilterHighlight(pending, signal, 0x00C0C0C0), std::nullopt);
}

// The request counts only for starting. Once begun, the highlight must run out on its own state,
// or the button would keep the highlight colour. The restored colour is the one from the first
// call, not the current one passed with later ticks.
TEST(FilterHighlight, AStartedHighlightEndsEvenWhenTheRequestWasWithdrawn) {
    bool pending = true;
    Housekeeping::FilterSignal signal;
    Housekeeping::tickFilterHighlight(pending, signal, 0x00112233);
    pending = false; // a rebuild that met no hidden task
    std::optional<std::int32_t> restored;
    for (int tick = 0; tick < 10 && !restored; ++tick) {
        restored = Housekeeping::tickFilterHighlight(pending, signal, 0x0000FFFF);
    }
    EXPECT_EQ(restored, 0x00112233);
}

TEST(FilterHighlight, IdleWithoutARequest) {
    bool pending = false;
    Housekeeping::FilterSignal signal;
    EXPECT_EQ(Housekeeping::tickFilterHighlight(pending, signal, 1), std::nullopt);
    EXPECT_EQ(signal.ticksLeft, 0);
}

QStringList descriptions(const xml::Document& document) {
    QStringList texts;
    for (const xml::Node& task : tasksElement(document).childElements()) {
        texts << task.selectSingleNode("Description").text();
    }
    return texts;
}

// Removal goes by document order and an exact "F": the hidden first F goes first, and the
// lower-case f and the task without a class stay. The comment between the tasks does no harm. The
// third call finds nothing more.
TEST(RemovalPass, RemovesOnlyTheFirstTaskOfClassF) {
    xml::Document document;
    document.loadXml(listXml(taskXml({"A", "id0", "keep"}) + "<!-- c -->" +
                             "<TASK><Description>no class</Description></TASK>" +
                             taskXml({"F", "id0", "first F", "0"}) + taskXml({"f", "id0", "lower f"}) +
                             taskXml({"F", "id0", "second F"})));
    EXPECT_TRUE(Housekeeping::removeFirstDeletedTask(document));
    EXPECT_EQ(descriptions(document), (QStringList{"keep", "no class", "lower f", "second F"}));
    EXPECT_TRUE(Housekeeping::removeFirstDeletedTask(document));
    EXPECT_FALSE(Housekeeping::removeFirstDeletedTask(document));
    EXPECT_EQ(descriptions(document), (QStringList{"keep", "no class", "lower f"}));
}

// A document without a root and one without TASKS both give false; neither is an error here.
TEST(RemovalPass, ADocumentWithoutTasksRemovesNothing) {
    xml::Document empty;
    EXPECT_FALSE(Housekeeping::removeFirstDeletedTask(empty));
    xml::Document noTasks;
    noTasks.loadXml("<VexoTaskList><Title>t</Title></VexoTaskList>");
    EXPECT_FALSE(Housekeeping::removeFirstDeletedTask(noTasks));
}

} // namespace
