/*
 * Tests the main window's New, Open, Save and Exit commands from the button press or key down to
 * the bytes on disk. Each test queues the answers to the boxes and dialogs it expects, triggers a
 * command, then compares the file, the board, the path box and the changed flag. An answer has to
 * be queued before the click, because the click runs the command and its dialogs before it
 * returns. The edited text is the marker throughout: finding it in the file means that a save took
 * place.
 */
#include "app/frmMain.h"
#include "board/vTodoEntry.h"
#include "support/BoardFixtures.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace vexo;
using namespace vexo::test;

namespace {

// Compared byte for byte, so the line ends and the lack of indentation count as well.
const QByteArray emptyListBytes =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<VexoTaskList Version=\"V1.1\">"
    "<Title>New Task List</Title><CATEGORIES/><TASKS/></VexoTaskList>\n";

// Holds the doubles and the context; each test makes its own window, which goes away before they
// do.
class FileCommandTest : public ::testing::Test {
protected:
    // The members are already built here, and the test body, which makes the window, runs later,
    // so the window finds the classes file in place.
    FileCommandTest() { writeDefaultClassesDat(test); }

    // Buttons are found by object name; the name must belong to a QPushButton in the window.
    void click(frmMain& window, const char* name) {
        QTest::mouseClick(window.findChild<QPushButton*>(name), Qt::LeftButton);
    }
    // An open list with one task whose text was edited, so it has unsaved changes.
    void openEdited(frmMain& window, const QString& path) {
        // The file keeps the original text and only the board gets "edited", so the two can be
        // told apart later. Entries count from 1.
        writeFile(path, listXml(shownTasks(1)));
        window.loadListFile(path);
        window.entry(1).setDescription("edited");
        window.listChanged();
        // ASSERT leaves only this helper; the calling test carries on after a failure.
        ASSERT_TRUE(window.listIsChanged());
    }
    QString pathBox(const frmMain& window) const {
        return window.findChild<QLineEdit*>("txtFilePath")->text();
    }

    // Declared before the context, which is made from it: members are initialised in this order.
    TestContext test;
    AppContext context = test.context();
};

// One click writes the file and loads it, so both the bytes and the board are checked. The dialog
// starts with no folder because nothing has been remembered in this fresh settings file.
TEST_F(FileCommandTest, NewListWritesAnEmptyListAndShowsIt) {
    frmMain window(context);
    window.show();
    const QString path = test.path("new.xml");
    test.fileDialog.expectPath(path);
    click(window, "cmdNew");
    EXPECT_EQ(readFile(path), emptyListBytes);
    EXPECT_EQ(window.entryCount(), 0);
    EXPECT_EQ(window.findChild<QLineEdit*>("txtListTitle")->text(), "New Task List");
    EXPECT_EQ(pathBox(window), path);
    EXPECT_FALSE(window.listIsChanged());
    ASSERT_EQ(test.fileDialog.requests().size(), 1u);
    EXPECT_EQ(test.fileDialog.requests().at(0).mode, FileDialogMode::Save);
    EXPECT_EQ(test.fileDialog.requests().at(0).filter, "Task List (*.xml)|*.xml");
    EXPECT_EQ(test.fileDialog.requests().at(0).initDir, "");
}

// First a file with three tasks is replaced by an empty list without any question, since an
// unexpected box would fail the test. Then a name typed without an extension is used as it is:
// "plain" does not become "plain.xml".
TEST_F(FileCommandTest, NewListReplacesAnExistingFileAndKeepsATypedName) {
    frmMain window(context);
    window.show();
    const QString existing = writeFile(test.path("old.xml"), listXml(shownTasks(3)));
    test.fileDialog.expectPath(existing);
    click(window, "cmdNew");
    EXPECT_EQ(readFile(existing), emptyListBytes);

    const QString bare = test.path("plain");
    test.fileDialog.expectPath(bare);
    click(window, "cmdNew");
    EXPECT_TRUE(QFile::exists(bare));
    EXPECT_FALSE(QFile::exists(bare + ".xml"));
    EXPECT_EQ(window.currentFilePath(), bare);
}

TEST_F(FileCommandTest, TheChosenFolderIsRememberedAcrossRuns) {
    // The folder must exist before New can write a list into it.
    QDir(test.dir()).mkdir("lists");
    const QString path = test.path("lists/tasks.xml");
    {
        frmMain window(context);
        test.fileDialog.expectPath(path);
        click(window, "cmdNew");
        // A cancelled dialog still records its request, which is how the starting folder can be
        // read without opening a file.
        test.fileDialog.expectCancel();
        click(window, "cmdLoadXML");
        // The remembered folder ends with a slash and has no file name: "lists/tasks.xml" leaves
        // "lists/".
        EXPECT_EQ(test.fileDialog.requests().back().initDir, test.path("lists/"));
    }
    // The first window is gone by now, and the new store reads the settings from disk, so the
    // folder can only have come from the file.
    std::unique_ptr<QtSettingsStore> restarted = test.reopenSettings();
    AppContext second{test.messages, test.fileDialog, test.colorChooser, *restarted,   test.clock,
                      test.program,  test.categories, test.classes,      test.recovery};
    frmMain window(second);
    test.fileDialog.expectCancel();
    click(window, "cmdLoadXML");
    EXPECT_EQ(test.fileDialog.requests().back().initDir, test.path("lists/"));
    EXPECT_EQ(test.fileDialog.requests().back().mode, FileDialogMode::Open);
}

// The question comes first and the file dialog second. Yes writes to the file the list came from,
// and cancelling the dialog afterwards leaves the saved list on the board.
TEST_F(FileCommandTest, OpenAsksToSaveFirstAndYesSavesWithoutADialog) {
    frmMain window(context);
    const QString path = test.path("list.xml");
    openEdited(window, path);
    test.messages.expect(MessageAnswer::Yes);
    test.fileDialog.expectCancel();
    click(window, "cmdLoadXML");
    ASSERT_EQ(test.messages.shown().size(), 1u);
    EXPECT_EQ(test.messages.shown().at(0).text, "Don't you want to save first?");
    EXPECT_EQ(test.messages.shown().at(0).title, "Save");
    EXPECT_EQ(test.messages.shown().at(0).buttons, MessageButtons::YesNo);
    // The single request is the Open dialog; a save that asked for a name would have made it two.
    EXPECT_EQ(test.fileDialog.requests().size(), 1u);
    EXPECT_TRUE(readFile(path).contains("<Description>edited</Description>"));
    EXPECT_FALSE(window.listIsChanged());
    EXPECT_EQ(window.entry(1).getDescription(), "edited");
}

// No saves nothing and discards nothing either: until another file is really chosen, the edit, the
// changed flag and the path stay.
TEST_F(FileCommandTest, NoAndACancelledDialogKeepTheListAsItWas) {
    frmMain window(context);
    const QString path = test.path("list.xml");
    openEdited(window, path);
    test.messages.expect(MessageAnswer::No);
    test.fileDialog.expectCancel();
    click(window, "cmdLoadXML");
    EXPECT_TRUE(window.listIsChanged());
    EXPECT_EQ(window.entry(1).getDescription(), "edited");
    EXPECT_FALSE(readFile(path).contains("edited"));
    EXPECT_EQ(window.currentFilePath(), path);
}

// Covers both states with nothing to lose: a window that has no list yet, and a list loaded but
// not edited.
TEST_F(FileCommandTest, NoPromptWithoutChangesOrBeforeAnyList) {
    frmMain window(context);
    test.fileDialog.expectCancel();
    click(window, "cmdLoadXML");
    const QString path = writeFile(test.path("list.xml"), listXml(shownTasks(1)));
    window.loadListFile(path);
    test.fileDialog.expectCancel();
    click(window, "cmdNew");
    EXPECT_TRUE(test.messages.shown().empty());
}

// With its file gone, Save has no place to write and falls back to the dialog. The list then
// belongs to the chosen file, and the deleted one is not made again.
TEST_F(FileCommandTest, SaveAfterTheFileWasDeletedAsksForANewOne) {
    frmMain window(context);
    const QString path = test.path("list.xml");
    openEdited(window, path);
    QFile::remove(path);
    const QString other = test.path("other.xml");
    test.fileDialog.expectPath(other);
    click(window, "cmdSaveXML");
    EXPECT_TRUE(readFile(other).contains("<Description>edited</Description>"));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(window.currentFilePath(), other);
    EXPECT_EQ(pathBox(window), other);
    EXPECT_FALSE(window.listIsChanged());
    EXPECT_EQ(window.entry(1).getDescription(), "edited");
}

TEST_F(FileCommandTest, AFailedSaveToTheListFileKeepsTheListChanged) {
    QDir(test.dir()).mkdir("locked");
    frmMain window(context);
    const QString path = test.path("locked/list.xml");
    // The list has to be written before the folder is locked, as this helper creates the file in
    // it.
    openEdited(window, path);
    const QByteArray before = readFile(path);
    ReadOnlyFolder locked(test.path("locked"));
    // Without this check, a folder that could still be written to would make the save succeed and
    // the later failures misleading.
    ASSERT_TRUE(locked.isEffective());
    test.messages.expect(MessageAnswer::Ok);
    click(window, "cmdSaveXML");
    ASSERT_EQ(test.messages.shown().size(), 1u);
    // Only the start of the text is compared; what follows the prefix is left open.
    EXPECT_TRUE(test.messages.shown().at(0).text.startsWith("XML-Write-Error: "));
    EXPECT_TRUE(window.listIsChanged());
    EXPECT_EQ(readFile(path), before);
}

// Deleting the list's file sends Save to the dialog, and the path chosen there lies in the locked
// folder, so the write fails. The window must then keep the old path and the edited task instead
// of loading the target.
TEST_F(FileCommandTest, AFailedSaveThroughTheDialogLoadsNothing) {
    QDir(test.dir()).mkdir("locked");
    frmMain window(context);
    const QString path = test.path("list.xml");
    openEdited(window, path);
    QFile::remove(path);
    ReadOnlyFolder locked(test.path("locked"));
    ASSERT_TRUE(locked.isEffective());
    test.fileDialog.expectPath(test.path("locked/list.xml"));
    test.messages.expect(MessageAnswer::Ok);
    click(window, "cmdSaveXML");
    EXPECT_EQ(test.messages.shown().size(), 1u);
    EXPECT_TRUE(window.listIsChanged());
    EXPECT_EQ(window.entryCount(), 1);
    EXPECT_EQ(window.entry(1).getDescription(), "edited");
    // The edit has reached the DOM although no file was written, so board and DOM still agree.
    EXPECT_TRUE(window.listDOM()->serialize().contains("edited"));
    EXPECT_EQ(pathBox(window), path);
    // The list stays usable: tasks can still be added after the error.
    EXPECT_TRUE(window.findChild<QPushButton*>("cmdAdd")->isEnabled());
}

TEST_F(FileCommandTest, CtrlSSavesAndCtrlShiftSDoesNothing) {
    frmMain window(context);
    window.show();
    const QString path = test.path("list.xml");
    openEdited(window, path);
    // The keys go to the task's text box, so the shortcut has to work while a description has the
    // focus.
    auto* box = window.entry(1).panel()->findChild<QTextEdit*>("txtSubject");
    // Tried before the plain shortcut, while there are still changes; after a save the flag could
    // not show whether this key did something.
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // Lets anything the key has queued run before the flag is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.listIsChanged());
    EXPECT_EQ(window.entry(1).getDescription(), "edited");
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    // Runs events until the flag drops, so the save need not finish inside keyClick.
    QTRY_VERIFY(!window.listIsChanged());
    EXPECT_TRUE(readFile(path).contains("<Description>edited</Description>"));
    // Neither key press may have typed a letter into the text.
    EXPECT_EQ(window.entry(1).getDescription(), "edited");
}

TEST_F(FileCommandTest, ClosingAsksOnceAndNoClosesWithoutSaving) {
    const QString path = test.path("list.xml");
    frmMain window(context);
    window.show();
    openEdited(window, path);
    // One answer is queued, so a second question while closing would fail the test.
    test.messages.expect(MessageAnswer::No);
    click(window, "cmdExit");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(test.messages.shown().size(), 1u);
    EXPECT_FALSE(readFile(path).contains("edited"));
    // Closing also drops the list itself: no DOM and no entries remain.
    EXPECT_FALSE(window.listDOM().has_value());
    EXPECT_EQ(window.entryCount(), 0);
}

TEST_F(FileCommandTest, ClosingBeforeAnyListAsksNothing) {
    frmMain window(context);
    window.show();
    window.close();
    EXPECT_TRUE(test.messages.shown().empty());
}

} // namespace
