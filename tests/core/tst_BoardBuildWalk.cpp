/*
 * Tests the walk that fills the board from a task list, by the calls it makes on its target.
 * RecordingBoard stands in for the board and notes each call as a line, so a test compares whole
 * sequences or counts single steps. The full walk, walkBoardBuild, also stamps tasks in the
 * document and returns the number of hidden ones; walkShownTasks takes that number and is checked
 * against the steps of the full walk.
 */
#include "document/BoardBuildWalk.h"
#include "support/BoardFixtures.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace vexo;
using namespace vexo::test;

namespace {

// Writes down every step of the build as a short line.
class RecordingBoard : public BoardBuildTarget {
public:
    void bindDocument(const xml::Document&) override { steps << "bind"; }
    void clearBoard() override { steps << "clear"; }
    void showTitle(const xml::Node& title) override { steps << "title " + title.text(); }
    // The step is noted before the capacity is checked, so a refused entry leaves an "add" too.
    // With capacity 2 the third call counts entries to 3 and returns false.
    bool addEntry() override {
        steps << "add";
        return ++entries <= capacity;
    }
    void setTaskDOMElement(const xml::Node&) override { steps << "task"; }
    void setClass(const QString& text) override { steps << "class " + text; }
    void setCategory(const QString& id) override { steps << "category " + id; }
    void setDescription(const QString& text) override { steps << "text " + text; }
    void setAsNotChanged() override { steps << "unchanged"; }
    void setHiddenTasksMet(bool hidden) override { steps << (hidden ? "hidden" : "none hidden"); }
    void showNoTasks() override { steps << "no tasks"; }

    QStringList steps;
    int entries = 0;
    int capacity = 200;
};

xml::Document parse(const QByteArray& bytes) {
    xml::Document document;
    document.loadXml(bytes);
    return document;
}

// The hidden task adds no entry; its only trace is the last step. The hidden state is reported
// once for each of the two tasks: "none hidden" after the shown one, "hidden" after the other. The
// description reaches the board with its </BR> turned into a line break.
TEST(BoardBuildWalk, FillsEachShownTaskInOrder) {
    TaskSpec shown{"C", "id3", "one</BR>two"};
    TaskSpec hidden{"B", "id1", "hidden", "0"};
    RecordingBoard board;
    FixedClock clock;
    walkBoardBuild(parse(listXml(taskXml(shown) + taskXml(hidden))), clock, board);
    EXPECT_EQ(board.steps,
              (QStringList{"bind", "clear", "title My Tasks", "add", "task", "class C", "category id3",
                           "text one\r\ntwo", "unchanged", "none hidden", "hidden"}));
}

// The stamp is the clock's time and a four-digit counter that moves only when a stamp is given:
// the task with 777 in between uses no number, so the next one gets 0002. The unstamped tasks are
// hidden, so stamping does not depend on being shown. The document is kept in a variable because
// the stamps are read back from it after the walk.
TEST(BoardBuildWalk, StampsOnlyTasksWithoutCDateCountingFromOne) {
    TaskSpec unstamped{"A", "id0", "x", "0", ""};
    TaskSpec stamped{"A", "id0", "y", "1", "777"};
    const xml::Document document = parse(listXml(taskXml(unstamped) + taskXml(stamped) + taskXml(unstamped)));
    RecordingBoard board;
    FixedClock clock;
    walkBoardBuild(document, clock, board);
    const QByteArray bytes = document.serialize();
    EXPECT_TRUE(bytes.contains("<isVisible>0</isVisible><CDate>20080209140509_0001</CDate>"));
    EXPECT_TRUE(bytes.contains("<CDate>777</CDate>"));
    EXPECT_TRUE(bytes.contains("<isVisible>0</isVisible><CDate>20080209140509_0002</CDate>"));
}

// Five tasks are shown and two fit: the third "add" is refused, its task is not bound, and the
// remaining two are not offered.
TEST(BoardBuildWalk, AFullBoardIsAskedOnceAndBindsNothingMore) {
    RecordingBoard board;
    board.capacity = 2;
    FixedClock clock;
    walkBoardBuild(parse(listXml(shownTasks(5))), clock, board);
    EXPECT_EQ(board.steps.count("add"), 3);
    EXPECT_EQ(board.steps.count("task"), 2);
}

// The rebuild that reads only as far as the board reaches makes the steps of the full walk up
// to the entry the board refuses, and then leaves the Filter button as the full walk does.
TEST(BoardBuildWalk, TheShownTasksWalkEndsAsTheFullWalkDoes) {
    const TaskSpec shown{"A", "id0", "s"};
    const TaskSpec hidden{"B", "id0", "h", "0"};
    // With room for three entries, the lists cover no task at all, fewer shown tasks than fit,
    // exactly three, and a fourth that is refused, with hidden tasks before, between and after the
    // shown ones.
    const std::vector<std::vector<TaskSpec>> lists = {
        {},
        {shown, shown, shown},
        {shown, shown, shown, shown, shown},
        {hidden, shown, shown, shown, shown},
        {shown, shown, shown, shown, hidden},
        {shown, shown, shown, hidden, shown, hidden},
        {shown, hidden, shown},
        {hidden, hidden},
    };
    for (const std::vector<TaskSpec>& tasks : lists) {
        QByteArray xml;
        for (const TaskSpec& task : tasks) {
            xml += taskXml(task);
        }
        const xml::Document document = parse(listXml(xml));
        RecordingBoard full;
        full.capacity = 3;
        FixedClock clock;
        // The full walk has to come first, since its count is an input of the short one. The short
        // walk stops at the refused entry and could not know of hidden tasks behind it.
        const std::size_t hiddenTasks = walkBoardBuild(document, clock, full);
        RecordingBoard fast;
        fast.capacity = 3;
        walkShownTasks(document, hiddenTasks, fast);

        QStringList expected = full.steps;
        std::vector<qsizetype> adds;
        for (qsizetype i = 0; i < full.steps.size(); ++i) {
            if (full.steps[i] == "add") {
                adds.push_back(i);
            }
        }
        if (adds.size() > 3) { // the fourth was refused
            // Keeps everything up to and including the refused "add", then the last hidden report.
            // For five shown tasks the adds stand at 3, 10, 17 and 24, so 25 steps are kept and
            // one is appended.
            expected = full.steps.mid(0, adds[3] + 1) << full.steps.last();
        }
        EXPECT_EQ(fast.steps, expected) << xml.toStdString();
        EXPECT_EQ(hiddenTasks,
                  static_cast<std::size_t>(std::count_if(
                      tasks.begin(), tasks.end(), [](const TaskSpec& t) { return t.isVisible != "1"; })));
    }
}

TEST(BoardBuildWalk, EmptyTasksReportsNoTasks) {
    RecordingBoard board;
    FixedClock clock;
    walkBoardBuild(parse(listXml({})), clock, board);
    EXPECT_EQ(board.steps, (QStringList{"bind", "clear", "title My Tasks", "no tasks"}));
}

// The steps done before the exception pin the order of the checks: the root before anything is
// bound, Title after the board is cleared, TASKS after the title is shown. Text between tasks
// stops the walk only when it is reached, so the task before it has been reported; a task without
// isVisible fails before its own report.
TEST(BoardBuildWalk, StructureFaultsStopAtTheirStep) {
    struct Case {
        const char* name;
        QByteArray file;
        QStringList stepsDone;
    };
    const std::vector<Case> cases{
        {"no root", "<Other/>", {}},
        {"no Title", "<VexoTaskList><TASKS/></VexoTaskList>", {"bind", "clear"}},
        {"no TASKS", "<VexoTaskList><Title>t</Title></VexoTaskList>", {"bind", "clear", "title t"}},
        {"text between tasks",
         listXml("<TASK><isVisible>0</isVisible></TASK>text"),
         {"bind", "clear", "title My Tasks", "hidden"}},
        {"no isVisible", listXml("<TASK><CDate>1</CDate></TASK>"), {"bind", "clear", "title My Tasks"}},
    };
    for (const Case& c : cases) {
        RecordingBoard board;
        FixedClock clock;
        EXPECT_THROW(walkBoardBuild(parse(c.file), clock, board), std::exception) << c.name;
        EXPECT_EQ(board.steps, c.stepsDone) << c.name;
    }
}

// The first TASKS element is empty and the second holds a shown task, so a single "add" would mean
// that the walk had read the wrong one or both.
TEST(BoardBuildWalk, OnlyTheFirstTasksElementCounts) {
    RecordingBoard board;
    FixedClock clock;
    walkBoardBuild(
        parse("<VexoTaskList><Title>t</Title><TASKS/><TASKS>" + shownTasks(1) + "</TASKS></VexoTaskList>"),
        clock, board);
    EXPECT_EQ(board.steps.count("add"), 0);
}

} // namespace
