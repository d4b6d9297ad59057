// The window's list with other writers: a save merges what another program or a second window
// changed in the file, and never writes through a link that leads elsewhere now.
#include "app/ListInstances.h"
#include "app/frmMain.h"
#include "board/vTodoEntry.h"
#include "document/TaskListDocument.h"
#include "platform/AtomicFile.h"
#include "support/BoardFixtures.h"
#include "support/TaskListFixture.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace vexo;
using namespace vexo::test;

namespace {

// Reads the tasks' texts from the file itself, in the order the tasks stand there, so a test
// checks what was saved and not what a window still holds in memory.
QStringList textsIn(const QString& path) {
    const xml::Document list = parseXml(readFile(path));
    QStringList texts;
    for (xml::Node task = tasksElement(list).firstChild(); task; task = task.nextSibling()) {
        texts << task.requireChild(tags::description).text();
    }
    return texts;
}

// The program on Qt's offscreen platform, with its settings and recovery copies in the test's
// folder.
QProcessEnvironment programEnvironmentIn(const QString& folder) {
    // The child process needs the rest of the environment, such as its search paths, so the
    // system's is the start; insert replaces a value that is inherited under the same name.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", folder + "/config");
    environment.insert("XDG_STATE_HOME", folder + "/state");
    return environment;
}

// Gives each test a saved list file with the tasks "one" and "two". Board positions count from 1,
// so entry(1) is "one" and entry(2) is "two".
class OtherWritersTest : public ::testing::Test {
protected:
    OtherWritersTest() {
        writeDefaultClassesDat(test);
        TaskSpec one;
        one.description = "one";
        TaskSpec two;
        two.description = "two";
        writeFile(path, listXml(taskXml(one) + taskXml(two)));
        // Saved once by the program, as lists are: every task has its identifier.
        frmMain first(context);
        // This window lives only until the constructor ends, so no test starts with it still open
        // on the list.
        first.loadListFile(path);
        QTest::mouseClick(first.findChild<QPushButton*>("cmdSaveXML"), Qt::LeftButton);
    }

    // The name is the button's object name. The result of findChild is not checked, so it must
    // name a button the window really has.
    static void click(frmMain& window, const char* name) {
        QTest::mouseClick(window.findChild<QPushButton*>(name), Qt::LeftButton);
    }
    // Replaces the whole text of the task at a position counted from 1: with everything selected,
    // the first key typed overwrites the old text. Afterwards the list has unsaved changes, which
    // decides how the window takes in a change of the file.
    static void type(frmMain& window, int position, const QString& text) {
        auto* subject = window.entry(position).panel()->findChild<QTextEdit*>("txtSubject");
        subject->setFocus();
        subject->selectAll();
        QTest::keyClicks(subject, text);
    }
    // The new task is looked for at the last position, read after the click, when the count
    // already includes it.
    static void addTask(frmMain& window, const QString& text) {
        click(window, "cmdAdd");
        type(window, window.entryCount(), text);
    }
    // Another program changes the text of a task, writing a new file over the list.
    void editElsewhere(const QString& from, const QString& to) const {
        // Every occurrence of the searched text is replaced, so callers pass it with its
        // Description tags to hit the task's text alone. If it does not occur, the same content is
        // written again.
        writeFileAtomically(path, readFile(path).replace(from.toUtf8(), to.toUtf8()));
    }

    QProcessEnvironment programEnvironment() const { return programEnvironmentIn(test.dir()); }

    // Members are initialized in the order they are declared: the context and the path are both
    // made from this object, so it has to come first.
    TestContext test;
    AppContext context = test.context();
    const QString path = test.path("list.xml");
};

// The two sides change different tasks, so both changes can be kept. The message has no closing
// line about an unsaved list, unlike the one for a merge outside a save, because the same click
// also writes the merged list.
TEST_F(OtherWritersTest, SaveMergesWhatAnotherProgramChangedAndSaysWhat) {
    frmMain window(context);
    window.show();
    window.loadListFile(path);
    type(window, 2, "two here");
    editElsewhere("<Description>one</Description>", "<Description>one there</Description>");
    // The answer must be waiting before the click, since the box is shown and answered while the
    // click is handled.
    test.messages.expect(MessageAnswer::Ok);
    click(window, "cmdSaveXML");
    // An assertion that ends the test, because front() on an empty list would be undefined.
    ASSERT_EQ(test.messages.shown().size(), 1u);
    const MessageBoxRequest& box = test.messages.shown().front();
    EXPECT_EQ(box.title, "Warning");
    EXPECT_EQ(box.text, "The list file " + path +
                            " was changed by another program. Its changes were merged into the open list; "
                            "nothing of either side was lost:\n- tasks changed there: \"one there\"");
    EXPECT_EQ(textsIn(path), QStringList({"one there", "two here"}));
    EXPECT_EQ(window.entry(1).getDescription(), "one there");
    EXPECT_EQ(window.entry(2).getDescription(), "two here");
    EXPECT_FALSE(window.listIsChanged());
}

// The second window has its own test context, so the boxes of each window are counted and answered
// apart, while both work on the same file. The first save adds a task to the file; the second save
// merges that with its own two changes; the third brings the second window's changes into the
// first.
TEST_F(OtherWritersTest, TwoWindowsOnOneListSavingInTurnKeepBothChanges) {
    frmMain first(context);
    first.show();
    first.loadListFile(path);
    TestContext secondTest;
    writeDefaultClassesDat(secondTest);
    AppContext secondContext = secondTest.context();
    frmMain second(secondContext);
    second.show();
    second.loadListFile(path);

    addTask(first, "added in the first");
    type(second, 1, "one in the second");
    addTask(second, "added in the second");
    // No answer is queued for this save: the file is still the one both windows read, so there is
    // nothing to merge or tell.
    click(first, "cmdSaveXML");
    secondTest.messages.expect(MessageAnswer::Ok);
    click(second, "cmdSaveXML");
    EXPECT_EQ(secondTest.messages.shown().size(), 1u);
    // The box expected next needs unsaved changes in this window. Without them the second window's
    // save would be taken in by a quiet reload, and the queued answer would be left over.
    type(first, 2, "two in the first");
    test.messages.expect(MessageAnswer::Ok);
    click(first, "cmdSaveXML");
    // One changed task from each window and both added tasks are there, four in all. The second
    // window's added task stands before the first's, although the first's was saved earlier.
    EXPECT_EQ(textsIn(path), QStringList({"one in the second", "two in the first", "added in the second",
                                          "added in the first"}));
    EXPECT_TRUE(test.messages.allAnswered());
    EXPECT_EQ(first.entryCount(), 4);
}

TEST_F(OtherWritersTest, SaveThroughALinkThatLeadsElsewhereNowAsksWhereToSave) {
    const QString link = test.path("link.xml");
    const QString other = writeFile(test.path("other.xml"), "someone else's file");
    // QFile::link takes the target first and the name of the link second.
    ASSERT_TRUE(QFile::link(path, link));
    frmMain window(context);
    window.show();
    window.loadListFile(link);
    type(window, 1, "one here");
    // Taken after the typing and before the save, to show that the refused save leaves the
    // original target alone as well as the new one.
    const QByteArray before = readFile(path);
    // Removes the link, not the list it leads to.
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(other, link));
    test.messages.expect(MessageAnswer::Ok);
    // Two answers are needed in turn: Ok for the message, then a cancelled file dialog. As no
    // place is chosen, nothing is written and the list stays changed.
    test.fileDialog.expectCancel();
    click(window, "cmdSaveXML");
    ASSERT_EQ(test.messages.shown().size(), 1u);
    EXPECT_EQ(test.messages.shown().front().text, "The list file " + link +
                                                      " now leads to another file. The list was read from " +
                                                      path + " and is not saved; choose where to save it.");
    EXPECT_TRUE(test.fileDialog.allAnswered());
    EXPECT_EQ(readFile(other), "someone else's file");
    EXPECT_EQ(readFile(path), before);
    EXPECT_TRUE(window.listIsChanged());
}

// With real notifications of the file system: the window sees another program's save.
TEST_F(OtherWritersTest, AChangeElsewhereReloadsAListWithoutUnsavedChangesKeepingFocusAndCaret) {
    frmMain window(context);
    window.show();
    // A widget has the focus only in the active window, so without this wait the focus check below
    // could fail for a reason unrelated to the reload.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.loadListFile(path);
    auto* subject = static_cast<QTextEdit*>(window.entry(2).subjectBox());
    subject->setFocus();
    QTextCursor cursor = subject->textCursor();
    // Position 2 lies between the "w" and the "o" of "two", neither at the start (0) nor at the
    // end (3), so a caret reset to either end is noticed.
    cursor.setPosition(2);
    subject->setTextCursor(cursor);
    editElsewhere("<Description>one</Description>", "<Description>one there</Description>");
    // QTRY_COMPARE runs the event loop while it waits, which lets the notification of the changed
    // file reach the window.
    QTRY_COMPARE(window.entry(1).getDescription(), "one there");
    EXPECT_TRUE(test.messages.shown().empty());
    EXPECT_FALSE(window.listIsChanged());
    // The box is fetched again, so the check does not depend on the earlier widget outliving the
    // reload.
    auto* focused = static_cast<QTextEdit*>(window.entry(2).subjectBox());
    EXPECT_TRUE(focused->hasFocus());
    EXPECT_EQ(focused->textCursor().position(), 2);
    // A reload is no change for the recovery copies.
    window.writeRecoveryCopy();
    EXPECT_TRUE(test.recovery.copyPathsFor(path).empty());
}

// The typing comes before the change of the file, so the window has something to lose and merges
// instead of reloading. Nothing is written by this merge: the message says so, and the list stays
// marked as changed until the click on save.
TEST_F(OtherWritersTest, AChangeElsewhereIsMergedIntoUnsavedChangesWithOneMessage) {
    frmMain window(context);
    window.show();
    window.loadListFile(path);
    type(window, 2, "two here");
    test.messages.expect(MessageAnswer::Ok);
    editElsewhere("<Description>one</Description>", "<Description>one there</Description>");
    QTRY_COMPARE(test.messages.shown().size(), 1u);
    EXPECT_EQ(
        test.messages.shown().front().text,
        "The list file " + path +
            " was changed by another program. Its changes were merged into the open list; nothing of either "
            "side was lost:\n- tasks changed there: \"one there\"\n\nThe merged list is not saved yet.");
    EXPECT_EQ(window.entry(1).getDescription(), "one there");
    EXPECT_EQ(window.entry(2).getDescription(), "two here");
    EXPECT_TRUE(window.listIsChanged());
    // The merged list holds unsaved changes: its recovery copy has both sides.
    window.writeRecoveryCopy();
    const std::vector<QString> copies = test.recovery.copyPathsFor(path);
    ASSERT_EQ(copies.size(), 1u);
    const QByteArray copy = readFile(copies.front());
    EXPECT_TRUE(copy.contains("one there") && copy.contains("two here"));
    // Its own save is no change made elsewhere.
    click(window, "cmdSaveXML");
    EXPECT_EQ(textsIn(path), QStringList({"one there", "two here"}));
    // After the save, the window must know the file as its own version; otherwise the next look at
    // the disk would merge the list with itself and show a second box.
    EXPECT_EQ(window.list().checkDisk().outcome, DiskCheck::Outcome::Unchanged);
    EXPECT_EQ(test.messages.shown().size(), 1u);
}

// The new file is well-formed XML but has no tasks element. The window gives the list up: with an
// empty path and a disabled save button, the old tasks cannot be written over the new content.
TEST_F(OtherWritersTest, ANewVersionTheBoardCannotShowIsReportedAndNothingIsSavedOverIt) {
    frmMain window(context);
    window.show();
    window.loadListFile(path);
    test.messages.expect(MessageAnswer::Ok);
    writeFileAtomically(path, "<VexoTaskList><Title>no tasks</Title></VexoTaskList>");
    QTRY_COMPARE(test.messages.shown().size(), 1u);
    EXPECT_TRUE(test.messages.shown().front().text.startsWith("File-Format-Error: "));
    EXPECT_FALSE(window.findChild<QPushButton*>("cmdSaveXML")->isEnabled());
    EXPECT_EQ(window.currentFilePath(), "");
    EXPECT_EQ(readFile(path), "<VexoTaskList><Title>no tasks</Title></VexoTaskList>");
}

// Nothing was typed here, yet the list counts as changed, because no file at its path holds the
// tasks any more.
TEST_F(OtherWritersTest, AListFileDeletedElsewhereIsToldOnceAndTheListStays) {
    frmMain window(context);
    window.show();
    window.loadListFile(path);
    test.messages.expect(MessageAnswer::Ok);
    QFile::remove(path);
    QTRY_COMPARE(test.messages.shown().size(), 1u);
    EXPECT_EQ(
        test.messages.shown().front().text,
        "The list file " + path +
            " was deleted or moved away by another program. The list stays open, marked as changed; Save "
            "List asks where to save it.");
    EXPECT_TRUE(window.listIsChanged());
    EXPECT_EQ(window.entryCount(), 2);
}

TEST_F(OtherWritersTest, ALinkRetargetedWhileTheListIsOpenIsToldOnceAndNothingIsMerged) {
    const QString link = test.path("link.xml");
    TaskSpec stranger;
    stranger.description = "someone else's task";
    // The new target is a valid list with a task of its own, so a merge by mistake would succeed
    // and show up as a third entry.
    const QString other = writeFile(test.path("other.xml"), listXml(taskXml(stranger)));
    ASSERT_TRUE(QFile::link(path, link));
    frmMain window(context);
    window.show();
    window.loadListFile(link);
    test.messages.expect(MessageAnswer::Ok);
    QFile::remove(link);
    // Both steps are done before the event loop runs again, so the window finds the link at its
    // new target and not missing.
    ASSERT_TRUE(QFile::link(other, link));
    QTRY_COMPARE(test.messages.shown().size(), 1u);
    EXPECT_EQ(test.messages.shown().front().text,
              "The list file " + link +
                  " now leads to another file. The list stays as it was read "
                  "from " +
                  path + "; Save List asks where to save it.");
    EXPECT_EQ(window.entryCount(), 2);
    EXPECT_EQ(window.entry(1).getDescription(), "one");
}

TEST_F(OtherWritersTest, OpeningAListAnotherWindowShowsBringsThatWindowToTheFront) {
    frmMain first(context);
    first.show();
    first.loadListFile(path);
    TestContext secondTest;
    writeDefaultClassesDat(secondTest);
    AppContext secondContext = secondTest.context();
    frmMain second(secondContext);
    second.show();
    second.activateWindow();
    // The second window must be active first; otherwise the first could be in front already, and
    // the last wait would prove nothing.
    QTRY_COMPARE(QApplication::activeWindow(), &second);
    // The list by another spelling of its path: through a link.
    const QString link = test.path("link.xml");
    ASSERT_TRUE(QFile::link(path, link));
    second.openGivenList(link);
    QTRY_COMPARE(QApplication::activeWindow(), &first);
    // The second window hands the request over and loads nothing itself, so it has no document.
    EXPECT_FALSE(second.listDOM());
    EXPECT_EQ(first.entryCount(), 2);
}

// Runs the real program twice as separate processes. The second must find the first through the
// list's path, hand over to it and end on its own with code 0.
TEST_F(OtherWritersTest, ASecondInstanceOnTheSameListRaisesTheFirstAndEnds) {
    QProcess first;
    first.setProcessEnvironment(programEnvironment());
    first.start(VEXO_PROGRAM, {path});
    ASSERT_TRUE(first.waitForStarted());
    // A started process has not necessarily opened its list yet. The test plays a second instance
    // itself and repeats the handover until the first one accepts it, for at most 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(ListInstances::handOverToRunning(path), 20000);
    QProcess second;
    second.setProcessEnvironment(programEnvironment());
    second.start(VEXO_PROGRAM, {path});
    EXPECT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    // The first program keeps running until it is ended; waiting for it afterwards keeps QProcess
    // from being destroyed with a live process.
    first.kill();
    first.waitForFinished();
}

} // namespace
