// A list file with other writers: what the list knows of the file, and the save that merges
// before it replaces anything.
#include "document/TaskIdentity.h"
#include "document/TaskListDocument.h"
#include "model/ListFile.h"
#include "platform/AtomicFile.h"
#include "support/BoardFixtures.h"
#include "support/TaskListFixture.h"
#include "support/TestDoubles.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vexo;
using namespace vexo::test;

namespace {

// The texts of the tasks, in list order.
QStringList texts(const xml::Document& list) {
    QStringList found;
    for (xml::Node task = tasksElement(list).firstChild(); task; task = task.nextSibling()) {
        found << task.requireChild(tags::description).text();
    }
    return found;
}

// Reads the file afresh on each call, so a test compares what landed on disk and not the list it
// still holds in memory.
QStringList textsIn(const QString& path) {
    return texts(parseXml(readFile(path)));
}

// The first match in list order wins, so two tasks with the same text can't be told apart here.
// Without a match it throws, which ends the test instead of handing an empty node to the caller.
xml::Node taskWithText(const xml::Document& list, const QString& text) {
    for (xml::Node task = tasksElement(list).firstChild(); task; task = task.nextSibling()) {
        if (task.requireChild(tags::description).text() == text) {
            return task;
        }
    }
    throw std::logic_error("no such task");
}

// Changes the description and leaves the identifier alone, so a merge can still tell that this is
// the same task with a new text.
void retext(const xml::Document& list, const QString& from, const QString& to) {
    taskWithText(list, from).requireChild(tags::description).setText(to);
}

void addTask(const xml::Document& list, const QString& text) {
    FixedClock clock;
    createTaskElement(list, clock);
    // The new task is looked up as the last child of the tasks element. That holds as long as
    // createTaskElement appends; if it inserted elsewhere, an older task would lose its text here.
    tasksElement(list).childElements().back().requireChild(tags::description).setText(text);
}

class ListFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const xml::Document list =
            parseXml(listXml(taskXml({"A", "id0", "one"}) + taskXml({"A", "id0", "two"})));
        // As the program saves it: with identifiers.
        TaskIdentity::assignMissing(list);
        list.save(path);
    }

    // Another program edits the file, as editors and sync tools do: a new file renamed over it.
    void editElsewhere(const std::function<void(const xml::Document&)>& edit) const {
        // Starts from the bytes now on disk, not from the list a test has open. Repeated calls
        // therefore build on each other, as the edits "there 1" to "there 4" do further down.
        const xml::Document list = parseXml(readFile(path));
        edit(list);
        writeFileAtomically(path, list.serialize());
    }

    // Must stay above path: members are initialised in the order of their declaration, and path
    // asks test for its directory.
    TestContext test;
    const QString path = test.path("list.xml");
};

TEST_F(ListFileTest, KnowsTheVersionItReadUntilAnotherOneIsThere) {
    ListFile file(path);
    file.read();
    ASSERT_TRUE(file.version());
    EXPECT_EQ(file.version()->identity, *fileIdentityOf(path));
    EXPECT_EQ(file.version()->digest.size(), 32);
    EXPECT_EQ(file.diskState(), DiskState::Unchanged);

    editElsewhere([](const xml::Document& list) { retext(list, "one", "one there"); });
    EXPECT_EQ(file.diskState(), DiskState::Changed);
    // The state is worked out anew at each call, against the version that was read. Asking does
    // not adopt the changed file, so the answer goes from Unchanged to Changed to Gone without
    // another read.
    QFile::remove(path);
    EXPECT_EQ(file.diskState(), DiskState::Gone);
}

TEST_F(ListFileTest, ASaveWithNothingChangedOnDiskWritesTheListAsItIs) {
    ListFile file(path);
    const xml::Document list = file.read();
    retext(list, "two", "two here");
    const SaveOutcome outcome = file.save(list);
    EXPECT_TRUE(outcome.saved);
    EXPECT_FALSE(outcome.merged);
    EXPECT_EQ(textsIn(path), QStringList({"one", "two here"}));
    // Its own save is no change on disk.
    EXPECT_EQ(file.diskState(), DiskState::Unchanged);
    // After a save the known version is the file just written. If it were still the one read at
    // the start, the next save would take the program's own file for somebody else's change.
    EXPECT_EQ(file.version()->identity, *fileIdentityOf(path));
}

TEST_F(ListFileTest, ASaveMergesAChangeMadeElsewhereFirst) {
    ListFile file(path);
    const xml::Document list = file.read();
    retext(list, "two", "two here");
    // The edit lands after the read and before the save. The base is "one", "two", the open list
    // has "one", "two here" and the disk "one there", "two", so each side changed a different task
    // and both changes survive.
    editElsewhere([](const xml::Document& other) { retext(other, "one", "one there"); });
    const SaveOutcome outcome = file.save(list);
    ASSERT_TRUE(outcome.saved);
    ASSERT_TRUE(outcome.merged);
    EXPECT_EQ(outcome.merged->tasksChangedThere, QStringList({"one there"}));
    EXPECT_EQ(textsIn(path), QStringList({"one there", "two here"}));
    // The merge works on the open list itself, so after the save the list in memory and the file
    // say the same.
    EXPECT_EQ(texts(list), QStringList({"one there", "two here"}));
}

TEST_F(ListFileTest, AFileOnlyTouchedElsewhereIsNoChange) {
    ListFile file(path);
    const xml::Document list = file.read();
    const QByteArray bytes = readFile(path);
    // The same bytes in a new file: the identity differs, which is enough for diskState to say
    // Changed. Only mergeFromDisk reads the content, finds nothing to merge and takes the new file
    // as the known version, hence Unchanged afterwards.
    writeFileAtomically(path, bytes);
    EXPECT_EQ(file.diskState(), DiskState::Changed);
    EXPECT_FALSE(file.mergeFromDisk(list));
    EXPECT_EQ(file.diskState(), DiskState::Unchanged);
}

TEST_F(ListFileTest, AChangeLandingBetweenTheMergeAndTheRenameIsMergedToo) {
    ListFile file(path);
    const xml::Document list = file.read();
    addTask(list, "three here");
    int renames = 0;
    // The hook runs before each attempt to rename. Its first call slips in a foreign version when
    // the save has already looked at the disk, and its second call leaves the file alone. Two
    // calls thus mean one attempt given up, one merge and one attempt that went through.
    file.setBeforeRename([&] {
        if (renames++ == 0) {
            editElsewhere([](const xml::Document& other) { retext(other, "one", "one there"); });
        }
    });
    const SaveOutcome outcome = file.save(list);
    ASSERT_TRUE(outcome.saved);
    EXPECT_EQ(renames, 2);
    EXPECT_EQ(textsIn(path), QStringList({"one there", "two", "three here"}));
}

TEST_F(ListFileTest, AFileThatKeepsChangingIsNotReplacedAndTheSaveSaysSo) {
    ListFile file(path);
    const xml::Document list = file.read();
    addTask(list, "mine");
    int edits = 0;
    file.setBeforeRename([&] {
        // Every attempt meets a new version, so the save can't succeed however often it merges,
        // and it needs a limit to come back at all.
        editElsewhere(
            [&](const xml::Document& other) { addTask(other, QStringLiteral("there %1").arg(++edits)); });
    });
    const SaveOutcome outcome = file.save(list);
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.failure,
              "The list file " + path +
                  " kept changing while it was being saved. The open list holds what was merged "
                  "so far; save it again in a moment.");
    // One attempt at first and one more after each merge. With the four edits seen below, attempts
    // one to three each end in a merge and the fourth finds "there 4" and gives up.
    EXPECT_EQ(edits, ListFile::maxMerges + 1);
    // The other writer's last version stays; the list holds all it merged, and its own task.
    EXPECT_EQ(textsIn(path), QStringList({"one", "two", "there 1", "there 2", "there 3", "there 4"}));
    EXPECT_EQ(texts(list), QStringList({"one", "two", "mine", "there 1", "there 2", "there 3"}));
    // The merged part is reported although the save failed: the open list has already taken in
    // three foreign tasks, and the caller has to be able to say so.
    ASSERT_TRUE(outcome.merged);
    EXPECT_EQ(outcome.merged->tasksAddedThere, QStringList({"there 1", "there 2", "there 3"}));
}

TEST_F(ListFileTest, TwoWritersSavingInTurnKeepEachOthersChanges) {
    ListFile first(path);
    ListFile second(path);
    const xml::Document firstList = first.read();
    const xml::Document secondList = second.read();
    addTask(firstList, "added by the first");
    retext(secondList, "one", "one by the second");
    addTask(secondList, "added by the second");
    ASSERT_TRUE(first.save(firstList).saved);
    // The second writer still knows the version from before the first one's save, so this save
    // merges. Afterwards the file holds both new tasks and "one by the second", none of which the
    // first writer's list knows in full until its own next save merges in turn.
    ASSERT_TRUE(second.save(secondList).saved);
    retext(firstList, "two", "two by the first");
    ASSERT_TRUE(first.save(firstList).saved);
    // The second put its new task before the first's (each side's new ones first).
    EXPECT_EQ(textsIn(path), QStringList({"one by the second", "two by the first", "added by the second",
                                          "added by the first"}));
}

TEST_F(ListFileTest, AFileDeletedElsewhereIsWrittenAgain) {
    ListFile file(path);
    const xml::Document list = file.read();
    QFile::remove(path);
    // A missing file is not read as a list whose tasks were all deleted. There is nothing to merge
    // with, so the open list is written as it stands.
    EXPECT_TRUE(file.save(list).saved);
    EXPECT_EQ(textsIn(path), QStringList({"one", "two"}));
}

TEST_F(ListFileTest, AnUnreadableVersionIsReplacedOnlyByASecondSave) {
    ListFile file(path);
    const xml::Document list = file.read();
    writeFileAtomically(path, "<VexoTaskList>broken");
    const SaveOutcome refused = file.save(list);
    EXPECT_FALSE(refused.saved);
    EXPECT_TRUE(refused.failure.startsWith("The list file " + path +
                                           " was changed by another program and is no readable list now: "))
        << refused.failure.toStdString();
    EXPECT_TRUE(refused.failure.endsWith("\nSave List again to replace it with the open list."));
    EXPECT_EQ(readFile(path), "<VexoTaskList>broken");
    // The same call with the same list goes through this time, so the first refusal has to be
    // remembered between the two saves.
    EXPECT_TRUE(file.save(list).saved);
    EXPECT_EQ(textsIn(path), QStringList({"one", "two"}));
}

TEST_F(ListFileTest, AListOpenedThroughALinkWritesTheFileItReadAndNoOther) {
    const QString link = test.path("link.xml");
    const QString other = test.path("other.xml");
    ASSERT_TRUE(QFile::link(path, link));
    writeFile(other, "someone else's file");
    ListFile file(link);
    const xml::Document list = file.read();
    // The target is the file behind the link, fully resolved. Saves go there, and later checks can
    // notice when the link leads to another file.
    EXPECT_EQ(file.target(), QFileInfo(path).canonicalFilePath());
    retext(list, "one", "one here");
    ASSERT_TRUE(file.save(list).saved);
    // A rename onto the link's own path would put a plain file in its place and leave the file
    // behind it with the old content.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(textsIn(path), QStringList({"one here", "two"}));

    // The link now leads elsewhere: nothing is written, neither there nor to the file read.
    const QByteArray before = readFile(path);
    // The old link has to go first, since QFile::link does not overwrite something that exists.
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(other, link));
    EXPECT_EQ(file.diskState(), DiskState::Redirected);
    retext(list, "two", "two here");
    const SaveOutcome outcome = file.save(list);
    EXPECT_FALSE(outcome.saved);
    // A flag of its own sets this case apart from other failed saves. Both files must keep their
    // bytes: the open list was not read from the one, and the path no longer leads to the other.
    EXPECT_TRUE(outcome.redirected);
    EXPECT_EQ(readFile(other), "someone else's file");
    EXPECT_EQ(readFile(path), before);
}

TEST_F(ListFileTest, AListFileReplacedByALinkIsNotWrittenThrough) {
    const QString other = test.path("other.xml");
    writeFile(other, "someone else's file");
    ListFile file(path);
    const xml::Document list = file.read();
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(other, path));
    // The path was a plain file when it was read and is a link now. That counts as Redirected, not
    // as Changed, because merging and saving would otherwise reach into a file that was never
    // opened as this list.
    EXPECT_EQ(file.diskState(), DiskState::Redirected);
    const SaveOutcome outcome = file.save(list);
    EXPECT_TRUE(outcome.redirected);
    EXPECT_EQ(readFile(other), "someone else's file");
}

} // namespace
