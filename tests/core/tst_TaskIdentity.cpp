/*
 * Parses task lists from bytes, runs the board build's walk over them and checks the UID attribute
 * each task ends up with. A stub board takes the place of the real one: it tells the walk whether
 * to write identifiers into the document or hand them over, and keeps what it is handed. Most
 * checks load the same bytes more than once, or compare two documents, since the point is that
 * identifiers follow from the file's content and, once stored, survive later work on the list.
 */
#include "document/BoardBuildWalk.h"
#include "document/TaskIdentity.h"
#include "document/TaskListDocument.h"
#include "filter_sort/VisibilityFilter.h"
#include "filter_sort/mdTodoSort.h"
#include "support/BoardFixtures.h"
#include "support/TaskListFixture.h"
#include "support/TestDoubles.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace vexo;
using namespace vexo::test;

namespace {

// The board build without a board: only its walk over the document matters here.
class NoBoard : public BoardBuildTarget {
public:
    // Assign makes the walk write identifiers into the document. SetAside leaves the document as
    // it was and delivers them through keepSetAside.
    explicit NoBoard(TaskIdentity::Handling identities = TaskIdentity::Handling::Assign)
        : identities_(identities) {}
    TaskIdentity::Handling identities() const override { return identities_; }
    void keepSetAside(TaskIdentity::SetAside derived) override { setAside = std::move(derived); }
    void bindDocument(const xml::Document&) override {}
    void clearBoard() override {}
    void showTitle(const xml::Node&) override {}
    bool addEntry() override { return true; }
    void setTaskDOMElement(const xml::Node&) override {}
    void setClass(const QString&) override {}
    void setCategory(const QString&) override {}
    void setDescription(const QString&) override {}
    void setAsNotChanged() override {}
    void setHiddenTasksMet(bool) override {}
    void showNoTasks() override {}

    // Holds nothing of use until a walk with SetAside handling has run, so look identifiers up
    // only after it.
    TaskIdentity::SetAside setAside;

private:
    TaskIdentity::Handling identities_;
};

// The board is dropped on return without loss: with Assign handling the identifiers are in the
// document itself.
xml::Document loaded(const QByteArray& bytes) {
    xml::Document document;
    document.loadXml(bytes);
    NoBoard board;
    FixedClock clock;
    walkBoardBuild(document, clock, board);
    return document;
}

// Each task's identifier by its description, which the tests keep unique.
QHash<QString, QString> identifierByText(const xml::Document& document) {
    QHash<QString, QString> identifiers;
    for (xml::Node task = tasksElement(document).firstChild(); task; task = task.nextSibling()) {
        // A task without the attribute is entered with a null string, not left out, so a lost
        // identifier shows up as a difference between two maps.
        identifiers.insert(task.requireChild(tags::description).text(),
                           task.attribute(TaskIdentity::attribute).value_or(QString()));
    }
    return identifiers;
}

// Replaces every plain TASK start tag in the bytes, so pass one task at a time. The identifier
// goes in unescaped and must be valid inside an XML attribute.
QByteArray withIdentifier(const QByteArray& taskXml, const QByteArray& identifier) {
    QByteArray task = taskXml;
    return task.replace("<TASK>", "<TASK UID=\"" + identifier + "\">");
}

TEST(TaskIdentity, NewTasksGetDistinctIdentifiersOfTheProgramsForm) {
    TestContext t;
    const xml::Document document = createListFile(t.path("list.xml"), t.messages);
    for (int i = 0; i < 3; ++i) {
        createTaskElement(document, t.clock);
    }
    const QStringList identifiers = identifiersOf(document.serialize());
    ASSERT_EQ(identifiers.size(), 3);
    // The list's size shows that each task has an identifier; the set drops duplicates, so three
    // must remain.
    EXPECT_EQ(QSet<QString>(identifiers.begin(), identifiers.end()).size(), 3);
}

TEST(TaskIdentity, TheSameFileGetsTheSameIdentifiersAndKeepsItsOwn) {
    TaskSpec unstamped{"B", "id0", "no stamp", "0", ""};
    const QByteArray file = listXml(taskXml({"A", "id0", "plain"}) + taskXml(unstamped) +
                                    withIdentifier(taskXml({"C", "id0", "own"}), "hand-made") +
                                    taskXml({"A", "id0", "plain too"}));
    // Each call parses the bytes afresh, so equal maps mean that nothing is carried over from one
    // load to the next.
    const QHash<QString, QString> first = identifierByText(loaded(file));
    EXPECT_EQ(identifierByText(loaded(file)), first);
    EXPECT_EQ(first.value("own"), "hand-made");
    for (const char* text : {"plain", "no stamp", "plain too"}) {
        EXPECT_TRUE(first.value(text).startsWith(TaskIdentity::prefix)) << text;
    }
    // Three derived identifiers and "hand-made" give four values. "plain" and "plain too" differ
    // in text and place only and must still come out apart.
    EXPECT_EQ(QSet<QString>(first.begin(), first.end()).size(), 4);
}

// Identifiers already handed to calendars must never change: these are UUIDv5 of
// "number\nattempt\nstamp\ndescription" in the program's name space, worked out apart from it.
TEST(TaskIdentity, DerivedIdentifiersAreTheNameBasedUuidsOfPositionStampAndText) {
    TaskSpec unstamped{"B", "id0", "no stamp", "0", ""};
    const QByteArray file = listXml(taskXml({"A", "id0", "plain"}) + taskXml(unstamped) +
                                    taskXml({"A", "id0", "Kaffee f\u00fcr Anna"}));
    // The expected values are literals on purpose: a changed derivation would still agree with
    // itself from load to load and would only be noticed here. The umlaut covers how text beyond
    // ASCII is turned into bytes before hashing.
    const QHash<QString, QString> identifiers = identifierByText(loaded(file));
    EXPECT_EQ(identifiers.value("plain"), "vexotodo-1ba10b89-c761-573f-aa07-33cae5248af6");
    EXPECT_EQ(identifiers.value("no stamp"), "vexotodo-159187db-6c12-5f40-bf21-5d24887561ba");
    EXPECT_EQ(identifiers.value("Kaffee f\u00fcr Anna"), "vexotodo-515184ec-3969-5d06-a922-187a37e403d5");
}

TEST(TaskIdentity, EmptyAndRepeatedIdentifiersAreReplacedSoNoTwoTasksShareOne) {
    // Two copies of one task, as an editor's copy and paste makes them, and a task whose
    // derived identifier would be the one a later task already holds.
    const QByteArray twin = withIdentifier(taskXml({"A", "id0", "same"}), "vexotodo-twin");
    // Taken from a list with this one task, so it is an identifier the program itself derives, not
    // an invented one.
    const QByteArray derivedFirst =
        identifierByText(loaded(listXml(taskXml({"A", "id0", "x"})))).value("x").toUtf8();
    const QByteArray file =
        listXml(twin + twin + withIdentifier(taskXml({"A", "id0", "empty"}), "") +
                taskXml({"A", "id0", "x"}) + withIdentifier(taskXml({"A", "id0", "y"}), derivedFirst));
    const xml::Document document = loaded(file);
    // Collected in list order, because a map by description would merge the twins, which share the
    // text "same".
    QStringList identifiers;
    for (xml::Node task = tasksElement(document).firstChild(); task; task = task.nextSibling()) {
        identifiers << task.attribute(TaskIdentity::attribute).value_or(QString());
    }
    ASSERT_EQ(identifiers.size(), 5);
    // The first holder keeps a repeated identifier and the later copy gets a new one.
    EXPECT_EQ(identifiers.at(0), "vexotodo-twin");
    EXPECT_EQ(QSet<QString>(identifiers.begin(), identifiers.end()).size(), 5);
    // A null string equals an empty one in Qt, so this covers both a missing and an empty
    // attribute.
    EXPECT_FALSE(identifiers.contains(QString()));
    EXPECT_EQ(identifiersOf(loaded(file).serialize()), identifiersOf(document.serialize()));
}

// A reader that never writes the list sets the derived identifiers aside: they are the very ones
// the program writes into the list, also where identifiers repeat or look like the program's.
TEST(TaskIdentity, IdentifiersSetAsideAreTheOnesGivenInTheList) {
    const QByteArray derivedFirst =
        identifierByText(loaded(listXml(taskXml({"A", "id0", "x"})))).value("x").toUtf8();
    TaskSpec unstamped{"B", "id0", "no stamp", "0", ""};
    // Order matters, since an earlier task wins a shared identifier. "x" derives the very value
    // that "own" has stored, so "own" is the one replaced. "upper" differs from it in case alone
    // and keeps its value. Of the nine tasks, three keep what they have: the first twin, "upper"
    // and "zero".
    const QByteArray tasks[] = {
        taskXml({"A", "id0", "x"}),
        taskXml(unstamped),
        withIdentifier(taskXml({"A", "id0", "twin"}), "vexotodo-twin"),
        withIdentifier(taskXml({"A", "id0", "twin"}), "vexotodo-twin"),
        withIdentifier(taskXml({"A", "id0", "empty"}), ""),
        withIdentifier(taskXml({"A", "id0", "own"}), derivedFirst),
        withIdentifier(taskXml({"A", "id0", "upper"}), derivedFirst.toUpper()),
        withIdentifier(taskXml({"A", "id0", "zero"}), "vexotodo-00000000-0000-0000-0000-000000000000"),
        withIdentifier(taskXml({"A", "id0", "zero again"}), "vexotodo-00000000-0000-0000-0000-000000000000"),
    };
    const QByteArray file = listXml(tasks[0] + tasks[1] + tasks[2] + tasks[3] + tasks[4] + tasks[5] +
                                    tasks[6] + tasks[7] + tasks[8]);
    const xml::Document given = loaded(file);
    xml::Document aside;
    aside.loadXml(file);
    NoBoard board(TaskIdentity::Handling::SetAside);
    FixedClock clock;
    walkBoardBuild(aside, clock, board);

    int derived = 0;
    xml::Node asideTask = tasksElement(aside).firstChild();
    // Both documents come from the same bytes, so stepping through them together pairs the same
    // tasks.
    for (xml::Node task = tasksElement(given).firstChild(); task;
         task = task.nextSibling(), asideTask = asideTask.nextSibling()) {
        TaskIdentity::Text text{};
        const QByteArrayView setAside = board.setAside.identifierOf(asideTask.view(), text);
        // An empty answer means nothing was set aside for this task, and its stored attribute is
        // the one that counts.
        derived += setAside.isEmpty() ? 0 : 1;
        const QString kept = asideTask.attribute(TaskIdentity::attribute).value_or(QString());
        EXPECT_EQ(setAside.isEmpty() ? kept : QString::fromLatin1(setAside),
                  task.attribute(TaskIdentity::attribute).value_or(QString()))
            << task.requireChild(tags::description).text().toStdString();
    }
    EXPECT_EQ(derived, 6);                           // x, no stamp, the second twin, empty, own, zero again
    // Seven of the nine tasks came with the attribute, the empty one included; "x" and "no stamp"
    // had none and must still have none.
    EXPECT_EQ(aside.serialize().count("UID=\""), 7); // the stored ones only
}

TEST(TaskIdentity, AnIdentifierStaysThroughSortFilterEditSaveAndReopen) {
    TestContext t;
    const xml::Document document =
        loaded(listXml(taskXml({"C", "id0", "c"}) + taskXml({"A", "id0", "a"}) + taskXml({"B", "id0", "b"})));
    QHash<QString, QString> before = identifierByText(document);

    mdTodoSort::sortTaskNodes(document, mdTodoSort::byClass, mdTodoSort::noKey);
    VisibilityFilter::apply(document, {true, false, true, true, true}, {});
    ASSERT_EQ(tasksElement(document).firstChild().requireChild(tags::description).text(), "a");
    // The new task has no description, so the map read after reopening holds it under the empty
    // string.
    createTaskElement(document, t.clock);
    tasksElement(document).firstChild().requireChild(tags::description).setText("a, edited");
    NoBoard board;
    walkBoardBuild(document, t.clock, board);
    const QString path = t.path("list.xml");
    document.save(path);
    xml::Document reopened;
    ASSERT_TRUE(reopened.load(path));
    // This walk would derive an identifier for a task that had lost its own, and for the edited
    // task the new text would give a different one. Equality below therefore shows that the stored
    // value was kept.
    walkBoardBuild(reopened, t.clock, board);

    QHash<QString, QString> after = identifierByText(reopened);
    // take also removes the entry. With the new and the edited task gone from the maps, the last
    // comparison is left with "b" and "c".
    const QString added = after.take(QString());
    EXPECT_EQ(after.take("a, edited"), before.take("a"));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(added.startsWith(TaskIdentity::prefix));
    EXPECT_FALSE(QStringList(before.values()).contains(added));
}

} // namespace
