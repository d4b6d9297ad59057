/*
 * Drives the main window's New, Open, Save and Exit commands through real clicks and key presses,
 * and checks the outcome on disk, in the window and in the recorded dialogs. Answers for the
 * message box and the file dialog are queued before the action that needs them, and the requests
 * are inspected afterwards. The fixture supplies the folder, settings and fake dialogs behind each
 * window, and one helper opens a list with an unsaved edit. Later tests make writing or flushing
 * fail, and a parameterised suite covers changes that a board build does not mark itself.
 */
#include "app/frmMain.h"
#include "board/vTodoEntry.h"
#include "platform/AtomicFile.h"
#include "support/BoardFixtures.h"
#include "support/DialogDriver.h"
#include "support/ReadOnlyFolder.h"
#include "support/TaskListFixture.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vexo;
using namespace vexo::test;

namespace {

// Compared byte for byte with the written file, so the self-closed CATEGORIES and TASKS elements,
// the missing indentation and the final newline all count.
const QByteArray emptyListBytes =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<VexoTaskList Version=\"V1.1\">"
    "<Title>New Task List</Title><CATEGORIES/><TASKS/></VexoTaskList>\n";

class FileCommandTest : public ::testing::Test {
protected:
    // Runs after both members are initialised and before the test body builds a window, so the
    // class data file is already there when frmMain starts.
    FileCommandTest() { writeDefaultClassesDat(test); }

    void click(frmMain& window, const char* name) {
        QTest::mouseClick(window.findChild<QPushButton*>(name), Qt::LeftButton);
    }
    // An open list with one task whose text was edited, so it has unsaved changes.
    void openEdited(frmMain& window, const QString& path) {
        // The file keeps the unedited text, which lets a test tell from the disk alone whether a
        // save took place.
        writeFile(path, listXml(shownTasks(1)));
        window.loadListFile(path);
        auto* subject = window.entry(1).panel()->findChild<QTextEdit*>("txtSubject");
        // With everything selected, typing replaces the old text. The description is then exactly
        // "edited", which the tests look for as a whole Description element.
        subject->selectAll();
        QTest::keyClicks(subject, "edited");
        // A fatal assertion returns from this helper only, not from the test that called it; such
        // macros also require the function to return void.
        ASSERT_TRUE(window.listIsChanged());
    }
    QString pathBox(const frmMain& window) const {
        return window.findChild<QLineEdit*>("txtFilePath")->text();
    }

    TestContext test;
    // Must stay below test: members are initialised in declaration order, and this one is built
    // from it.
    AppContext context = test.context();
};

TEST_F(FileCommandTest, NewListWritesAnEmptyListAndShowsIt) {
    frmMain window(context);
    window.show();
    const QString path = test.path("new.xml");
    // The answer has to be queued before the click, since the command has already asked and
    // finished by the time click returns.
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
    // No folder has been stored in this test's settings yet, so the dialog gets an empty start
    // folder.
    EXPECT_EQ(test.fileDialog.requests().at(0).initDir, "");
}

// Starting from a file with three tasks shows that New overwrites the chosen file instead of
// loading or merging what it holds.
TEST_F(FileCommandTest, NewListReplacesAnExistingFile) {
    frmMain window(context);
    window.show();
    const QString existing = writeFile(test.path("old.xml"), listXml(shownTasks(3)));
    test.fileDialog.expectPath(existing);
    click(window, "cmdNew");
    EXPECT_EQ(readFile(existing), emptyListBytes);
    EXPECT_EQ(window.currentFilePath(), existing);
}

// The Open dialog lists *.xml files only: a list written without the suffix could not be
// opened again from it.
TEST_F(FileCommandTest, NewListAndTheSaveDialogAddTheSuffixToANameWithout) {
    // Each row pairs the typed name with the file expected on disk. Only a name without any suffix
    // gains .xml, so "notes.txt" stays as typed. In "my.lists/plain" the dot belongs to the folder
    // and must not count as a suffix, which gives "my.lists/plain.xml".
    const struct {
        const char* typed;
        const char* written;
    } cases[] = {
        {"plain", "plain.xml"},
        {"done.xml", "done.xml"},
        {"notes.txt", "notes.txt"},
        {"my.lists/plain", "my.lists/plain.xml"},
    };
    QDir(test.dir()).mkdir("my.lists");
    for (const auto& c : cases) {
        // Both commands go through a save dialog, so every row is run twice, with a new window
        // each time.
        for (const char* command : {"cmdNew", "cmdSaveXML"}) {
            frmMain window(context);
            window.show();
            // Save shows its dialog for a list whose file and folder are gone.
            if (command == std::string("cmdSaveXML")) {
                // Created again in each Save round, because the previous one removed it together
                // with its file.
                QDir(test.dir()).mkdir("gone");
                const QString gone = writeFile(test.path("gone/list.xml"), listXml(shownTasks(1)));
                window.loadListFile(gone);
                QDir(test.path("gone")).removeRecursively();
            }
            const QString typed = test.path(c.typed);
            const QString written = test.path(c.written);
            // The New round leaves this file behind for the Save round of the same row; without
            // the removal the existence check below could pass on that leftover.
            QFile::remove(written);
            test.fileDialog.expectPath(typed);
            click(window, command);
            const std::string label = std::string(command) + ' ' + c.typed;
            EXPECT_EQ(test.fileDialog.requests().back().defaultSuffix, "xml") << label;
            EXPECT_TRUE(QFile::exists(written)) << label;
            EXPECT_EQ(window.currentFilePath(), written) << label;
            EXPECT_EQ(pathBox(window), written) << label;
            // The stored folder ends in a slash and comes from the chosen file: for
            // "my.lists/plain" it is the my.lists folder, not the test folder.
            EXPECT_EQ(test.settings->read("File", "Path", {}), QFileInfo(written).absolutePath() + '/')
                << label;
            // For "done.xml" and "notes.txt" the two paths are equal and the file has to exist, so
            // only the changed names are checked for a stray file without the suffix.
            if (typed != written) {
                EXPECT_FALSE(QFile::exists(typed)) << label;
            }
        }
    }
    frmMain window(context);
    // Cancelling is enough here, as only the recorded request is examined.
    test.fileDialog.expectCancel();
    click(window, "cmdLoadXML");
    EXPECT_EQ(test.fileDialog.requests().back().defaultSuffix, "") << "Open takes the name as it is";
}

TEST_F(FileCommandTest, TheChosenFolderIsRememberedAcrossRuns) {
    QDir(test.dir()).mkdir("lists");
    const QString path = test.path("lists/tasks.xml");
    {
        frmMain window(context);
        test.fileDialog.expectPath(path);
        click(window, "cmdNew");
        test.fileDialog.expectCancel();
        click(window, "cmdLoadXML");
        EXPECT_EQ(test.fileDialog.requests().back().initDir, test.path("lists/"));
    }
    // A second store opened on the saved settings stands in for a new program start. A value held
    // only in the first store's memory would not show up here.
    std::unique_ptr<IniSettingsStore> restarted = test.reopenSettings();
    // Everything but the settings store is shared with the first run, so the remembered folder can
    // only come through the reopened settings. The store is declared before the window and
    // therefore outlives it.
    AppContext second{test.messages, test.fileDialog, test.colorChooser, *restarted,
                      test.clock,    test.program,    test.classes,      test.recovery};
    frmMain window(second);
    test.fileDialog.expectCancel();
    click(window, "cmdLoadXML");
    EXPECT_EQ(test.fileDialog.requests().back().initDir, test.path("lists/"));
    EXPECT_EQ(test.fileDialog.requests().back().mode, FileDialogMode::Open);
}

TEST_F(FileCommandTest, OpenAsksToSaveFirstAndYesSavesWithoutADialog) {
    frmMain window(context);
    const QString path = test.path("list.xml");
    openEdited(window, path);
    test.messages.expect(MessageAnswer::Yes);
    // The dialog that follows the save is cancelled, so the edited list stays open and can be
    // checked below.
    test.fileDialog.expectCancel();
    click(window, "cmdLoadXML");
    ASSERT_EQ(test.messages.shown().size(), 1u);
    EXPECT_EQ(test.messages.shown().at(0).text, "Don't you want to save first?");
    EXPECT_EQ(test.messages.shown().at(0).title, "Save");
    EXPECT_EQ(test.messages.shown().at(0).buttons, MessageButtons::YesNo);
    // The single request is the Open dialog itself; a save that asked for a path would make it
    // two.
    EXPECT_EQ(test.fileDialog.requests().size(), 1u);
    EXPECT_TRUE(readFile(path).contains("<Description>edited</Description>"));
    EXPECT_FALSE(window.listIsChanged());
    EXPECT_EQ(window.entry(1).getDescription(), "edited");
}

TEST_F(FileCommandTest, NoAndACancelledDialogKeepTheListAsItWas) {
    frmMain window(context);
    const QString path = test.path("list.xml");
    openEdited(window, path);
    // No only declines the save. Because the dialog is then cancelled, nothing replaces the list,
    // and the edit must survive in the window while the file keeps its old text.
    test.messages.expect(MessageAnswer::No);
    test.fileDialog.expectCancel();
    click(window, "cmdLoadXML");
    EXPECT_TRUE(window.listIsChanged());
    EXPECT_EQ(window.entry(1).getDescription(), "edited");
    EXPECT_FALSE(readFile(path).contains("edited"));
    EXPECT_EQ(window.currentFilePath(), path);
}

// Covers two states without anything to save: a window with no list, and a list just loaded. No
// message answer is queued for either.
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

// Only the file is missing and its folder still exists, so Save can recreate it at the same path
// without asking. The next test removes the folder too, and there the dialog appears.
TEST_F(FileCommandTest, SaveAfterTheFileWasDeletedWritesItAgain) {
    frmMain window(context);
    const QString path = test.path("list.xml");
    openEdited(window, path);
    QFile::remove(path);
    click(window, "cmdSaveXML");
    EXPECT_TRUE(readFile(path).contains("<Description>edited</Description>"));
    EXPECT_TRUE(test.fileDialog.requests().empty());
    EXPECT_FALSE(window.listIsChanged());
}

TEST_F(FileCommandTest, SaveAfterTheFileAndItsFolderWereDeletedAsksForANewOne) {
    frmMain window(context);
    QDir(test.dir()).mkdir("gone");
    const QString path = test.path("gone/list.xml");
    openEdited(window, path);
    QDir(test.path("gone")).removeRecursively();
    const QString other = test.path("other.xml");
    test.fileDialog.expectPath(other);
    click(window, "cmdSaveXML");
    EXPECT_TRUE(readFile(other).contains("<Description>edited</Description>"));
    // The old path must not come back: the list moves to the chosen file, and both the current
    // path and the path box follow it.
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
    openEdited(window, path);
    const QByteArray before = readFile(path);
    // Locked only after the list was written and opened, since creating the file needs a writable
    // folder.
    ReadOnlyFolder locked(test.path("locked"));
    // Permissions do not hold back every account, root for one. Without an effective lock the save
    // would succeed and the checks below would mean nothing.
    ASSERT_TRUE(locked.isEffective());
    test.messages.expect(MessageAnswer::Ok);
    click(window, "cmdSaveXML");
    ASSERT_EQ(test.messages.shown().size(), 1u);
    EXPECT_TRUE(test.messages.shown().at(0).text.startsWith("XML-Write-Error: "));
    EXPECT_TRUE(window.listIsChanged());
    EXPECT_EQ(readFile(path), before);
}

// A form feed pasted into a task once went into the file raw, and the list no longer opened.
TEST_F(FileCommandTest, APastedFormFeedIsDroppedAndTheSavedListReopens) {
    frmMain window(context);
    window.show();
    const QString path = writeFile(test.path("list.xml"), listXml(shownTasks(1)));
    window.loadListFile(path);
    auto* box = window.entry(1).panel()->findChild<QTextEdit*>("txtSubject");
    // The box needs the focus and a cursor at the end, so that the paste is appended to "Task 1"
    // and does not land in front of it.
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    QGuiApplication::clipboard()->setText(" page\fbreak");
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    // The text box itself keeps the form feed. It is dropped on the way to the file, because XML
    // 1.0 does not allow that character even as a character reference.
    ASSERT_EQ(box->toPlainText(), "Task 1 page\fbreak");
    click(window, "cmdSaveXML");
    EXPECT_TRUE(readFile(path).contains("<Description>Task 1 pagebreak</Description>"));

    // Reading the saved file back is the real proof: a parse error would show a message and leave
    // no entry to compare.
    window.loadListFile(path);
    EXPECT_EQ(test.messages.shown().size(), 0u);
    EXPECT_EQ(pathBox(window), path);
    ASSERT_EQ(window.entryCount(), 1);
    EXPECT_EQ(window.entry(1).getDescription(), "Task 1 pagebreak");
}

// Qt ignores a failing fdatasync; without its own check the program would report a list as
// saved that a power cut could still take.
TEST_F(FileCommandTest, AFailedFlushToDiskIsAFailedSaveThatKeepsTheOldFile) {
    frmMain window(context);
    const QString path = test.path("list.xml");
    openEdited(window, path);
    const QByteArray before = readFile(path);
    // Hidden files are listed as well, so that a temporary file left behind by the failed save
    // would show up in the comparison at the end.
    const QStringList filesBefore = QDir(test.dir()).entryList(QDir::Files | QDir::Hidden);
    // Imitates a failing flush call: -1 as the result and the reason in errno. EIO is what becomes
    // "Input/output error" in the message. It is installed after the list was opened, so it is the
    // save that meets it.
    const DiskFlushOverride failing([](int) {
        errno = EIO;
        return -1;
    });
    test.messages.expect(MessageAnswer::Ok);
    click(window, "cmdSaveXML");
    ASSERT_EQ(test.messages.shown().size(), 1u);
    EXPECT_EQ(test.messages.shown().at(0).text,
              "XML-Write-Error: The file " + path + " cannot be written: Input/output error");
    EXPECT_TRUE(window.listIsChanged());
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(QDir(test.dir()).entryList(QDir::Files | QDir::Hidden), filesBefore);
}

// After the rename the list file holds the new list; only the folder's record of the rename
// may be lost in a crash, and the message says just that.
TEST_F(FileCommandTest, AFailedFlushOfTheFolderSaysTheListWasSavedButNotFlushed) {
    frmMain window(context);
    const QString path = test.path("list.xml");
    openEdited(window, path);
    // Tells the two flushes of one save apart by the descriptor: a folder fails with EIO, while
    // any other file reports success, so the save gets past the file's own flush and fails at the
    // folder.
    const DiskFlushOverride failingForFolders([](int fd) {
        struct stat status {};
        if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
            errno = EIO;
            return -1;
        }
        return 0;
    });
    test.messages.expect(MessageAnswer::Ok);
    click(window, "cmdSaveXML");
    ASSERT_EQ(test.messages.shown().size(), 1u);
    EXPECT_EQ(test.messages.shown().at(0).text, "XML-Write-Error: The file " + path +
                                                    " was saved but could not be flushed to disk: "
                                                    "Input/output error");
    // Unlike a failed flush of the file, this error comes with the new content already in place.
    EXPECT_TRUE(readFile(path).contains("<Description>edited</Description>"));
    // Still to be saved, so that Exit offers a save that flushes again.
    EXPECT_TRUE(window.listIsChanged());
}

// The list's own folder is gone, so Save must ask, and the path it gets lies in a locked folder.
// The window has to stay as it was: same entry, same document, old path in the box and Add still
// enabled.
TEST_F(FileCommandTest, AFailedSaveThroughTheDialogLoadsNothing) {
    QDir(test.dir()).mkdir("locked");
    QDir(test.dir()).mkdir("gone");
    frmMain window(context);
    const QString path = test.path("gone/list.xml");
    openEdited(window, path);
    QDir(test.path("gone")).removeRecursively();
    ReadOnlyFolder locked(test.path("locked"));
    ASSERT_TRUE(locked.isEffective());
    test.fileDialog.expectPath(test.path("locked/list.xml"));
    test.messages.expect(MessageAnswer::Ok);
    click(window, "cmdSaveXML");
    EXPECT_EQ(test.messages.shown().size(), 1u);
    EXPECT_TRUE(window.listIsChanged());
    EXPECT_EQ(window.entryCount(), 1);
    EXPECT_EQ(window.entry(1).getDescription(), "edited");
    EXPECT_TRUE(window.listDOM()->serialize().contains("edited"));
    EXPECT_EQ(pathBox(window), path);
    EXPECT_TRUE(window.findChild<QPushButton*>("cmdAdd")->isEnabled());
}

TEST_F(FileCommandTest, CtrlSSavesAndCtrlShiftSDoesNothing) {
    frmMain window(context);
    window.show();
    const QString path = test.path("list.xml");
    openEdited(window, path);
    auto* box = window.entry(1).panel()->findChild<QTextEdit*>("txtSubject");
    // The combination with Shift is tried first, while the list still has changes; after a save
    // there would be nothing left to show that it did nothing.
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // Lets queued events run before the negative check, so that a save triggered late would still
    // be noticed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.listIsChanged());
    EXPECT_EQ(window.entry(1).getDescription(), "edited");
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    // Polls with the event loop running instead of checking at once, so the shortcut may take
    // effect a little after the key press.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.listIsChanged(); }));
    EXPECT_TRUE(readFile(path).contains("<Description>edited</Description>"));
    EXPECT_EQ(window.entry(1).getDescription(), "edited");
}

TEST_F(FileCommandTest, CtrlNCtrlOAndCtrlQRunTheirCommandsFromAnywhereInTheWindow) {
    const QString path = test.path("list.xml");
    frmMain window(context);
    window.show();
    window.activateWindow();
    // Qt matches window shortcuts only in the active window, so the keys below would go unanswered
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    openEdited(window, path);
    auto* box = window.entry(1).panel()->findChild<QTextEdit*>("txtSubject");
    box->setFocus();
    const struct {
        Qt::Key key;
        FileDialogMode mode;
    } dialogs[] = {{Qt::Key_N, FileDialogMode::Save}, {Qt::Key_O, FileDialogMode::Open}};
    for (const auto& d : dialogs) {
        // Each key is sent to the window and to the focused text box, since an editor sees key
        // presses first and could keep them for itself.
        for (QWidget* target : {static_cast<QWidget*>(&window), static_cast<QWidget*>(box)}) {
            const size_t before = test.fileDialog.requests().size();
            // No followed by a cancelled dialog leaves the list changed, so each of the four
            // rounds is asked about saving again.
            test.messages.expect(MessageAnswer::No);
            test.fileDialog.expectCancel();
            QTest::keyClick(target, d.key, Qt::ControlModifier);
            ASSERT_EQ(test.fileDialog.requests().size(), before + 1) << d.key;
            EXPECT_EQ(test.fileDialog.requests().back().mode, d.mode);
            EXPECT_EQ(test.messages.shown().back().text, "Don't you want to save first?");
        }
    }
    EXPECT_TRUE(window.listIsChanged());
    test.messages.expect(MessageAnswer::No);
    QTest::keyClick(box, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible());
    // Quitting with No drops the document as well as hiding the window.
    EXPECT_FALSE(window.listDOM().has_value());
    EXPECT_TRUE(test.messages.allAnswered());
    EXPECT_TRUE(test.fileDialog.allAnswered());
}

// Exactly one question is expected although Exit both runs a command and closes the window.
TEST_F(FileCommandTest, ClosingAsksOnceAndNoClosesWithoutSaving) {
    const QString path = test.path("list.xml");
    frmMain window(context);
    window.show();
    openEdited(window, path);
    test.messages.expect(MessageAnswer::No);
    click(window, "cmdExit");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(test.messages.shown().size(), 1u);
    EXPECT_FALSE(readFile(path).contains("edited"));
    EXPECT_FALSE(window.listDOM().has_value());
    EXPECT_EQ(window.entryCount(), 0);
}

TEST_F(FileCommandTest, ClosingBeforeAnyListAsksNothing) {
    frmMain window(context);
    window.show();
    window.close();
    EXPECT_TRUE(test.messages.shown().empty());
}

// Changes that no board build marks: each must bold Save List and make closing ask first.
struct UnmarkedChange {
    // Also used as the test name suffix, so it must be unique and consist of letters, digits and
    // underscores.
    const char* name;
    std::function<void(frmMain&)> make;
    QByteArray tasks = shownTasks(2);
};

// GoogleTest finds this by argument-dependent lookup, so it must share the namespace of
// UnmarkedChange. Without it, a failure would print the raw bytes of the object.
void PrintTo(const UnmarkedChange& c, std::ostream* out) {
    *out << c.name;
}

void editTitle(frmMain& window) {
    auto* title = window.findChild<QLineEdit*>("txtListTitle");
    title->selectAll();
    QTest::keyClicks(title, "Renamed");
}

void renameCategoryInTheEditor(frmMain& window) {
    // The click that opens the dialog does not return until the dialog closes, so the steps inside
    // it are handed over as a second function.
    whileModal(
        "frmCatagory",
        [&] { QTest::mouseClick(window.findChild<QPushButton*>("cmdCategories"), Qt::LeftButton); },
        [](QWidget& dialog) {
            auto* tree = child<QTreeWidget>(dialog, "tv");
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                              tree->visualItemRect(tree->topLevelItem(0)).center());
            // The inline editor exists only once the click has started editing, hence the lookup
            // after it.
            auto* editor = tree->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            QTest::keyClicks(editor, "Office");
            QTest::keyClick(editor, Qt::Key_Return);
            // Return commits the edit, and OK may be pressed only when the item carries the new
            // name; otherwise the dialog could close with the old one.
            EXPECT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItem(0)->text(0) == "Office"; }));
            test::click(dialog, "cmdOK");
        });
}

// With every class unchecked the board shows no task, so its build marks nothing.
void hideEveryTaskWithTheFilter(frmMain& window) {
    whileModal(
        "frmFilter", [&] { QTest::mouseClick(window.findChild<QPushButton*>("cmdFilter"), Qt::LeftButton); },
        [](QWidget& dialog) {
            test::click(dialog, "cmdUncheckAll");
            test::click(dialog, "cmdApply");
        });
    ASSERT_EQ(window.entryCount(), 0);
}

// Both tasks of hiddenTasksBThenA are hidden: the board shows none, so its build marks nothing.
void sortWhileEveryTaskIsHidden(frmMain& window) {
    ASSERT_EQ(window.entryCount(), 0);
    whileModal(
        "frmSort", [&] { QTest::mouseClick(window.findChild<QPushButton*>("cmdSort"), Qt::LeftButton); },
        [](QWidget& dialog) {
            test::click(dialog, "opt(0)");
            test::click(dialog, "opt2(1)");
            test::click(dialog, "cmdOK");
        });
    // The order is read from the document because no entry is on the board. It began as B, A and
    // must now be A, B.
    const QByteArray sorted = window.listDOM()->serialize();
    EXPECT_LT(sorted.indexOf("<Class>A</Class>"), sorted.indexOf("<Class>B</Class>"));
}

QByteArray hiddenTasksBThenA() {
    TaskSpec b;
    b.taskClass = "B";
    b.isVisible = "0";
    // Copied from b, so it is hidden too and differs in the class alone.
    TaskSpec a = b;
    a.taskClass = "A";
    // B comes first on purpose: a list already in class order would not be changed by the sort.
    return taskXml(b) + taskXml(a);
}

// The second base supplies GetParam, while the fixture's helpers and fake dialogs stay available.
class UnmarkedChanges : public FileCommandTest, public ::testing::WithParamInterface<UnmarkedChange> {};

TEST_P(UnmarkedChanges, MarkTheListChangedSoClosingAsksFirst) {
    // The category is there for the rename case, which edits the first item of the category tree.
    const QString path = writeFile(test.path("list.xml"),
                                   listXml(GetParam().tasks, categoryXml("id1", "Work", 0, 0x00FFFFFF)));
    frmMain window(context);
    window.show();
    window.loadListFile(path);
    // Ticking by hand updates the Save button without waiting for the timer. This first tick sets
    // the baseline: a freshly loaded list must not be bold.
    window.onMainTimerTick();
    ASSERT_FALSE(window.findChild<QPushButton*>("cmdSaveXML")->font().bold());
    GetParam().make(window);
    EXPECT_TRUE(window.listIsChanged());
    // The button follows the changed state on a tick, not at the moment of the change, so another
    // one is needed before looking at the font.
    window.onMainTimerTick();
    EXPECT_TRUE(window.findChild<QPushButton*>("cmdSaveXML")->font().bold());
    test.messages.expect(MessageAnswer::No);
    click(window, "cmdExit");
    EXPECT_EQ(test.messages.texts(), QStringList{"Don't you want to save first?"});
    EXPECT_EQ(test.messages.shown().at(0).buttons, MessageButtons::YesNo);
}

// Only the sort case brings its own tasks, as it needs a hidden pair in the wrong order.
INSTANTIATE_TEST_SUITE_P(Cases, UnmarkedChanges,
                         ::testing::Values(UnmarkedChange{"ListTitleEdited", editTitle},
                                           UnmarkedChange{"CategoryRenamed", renameCategoryInTheEditor},
                                           UnmarkedChange{"FilterHidesEveryTask", hideEveryTaskWithTheFilter},
                                           UnmarkedChange{"SortWhileEveryTaskIsHidden",
                                                          sortWhileEveryTaskIsHidden, hiddenTasksBThenA()}),
                         [](const ::testing::TestParamInfo<UnmarkedChange>& info) {
                             return info.param.name;
                         });

// The same dialogs without a change: nothing to save, so closing asks nothing.
TEST_F(FileCommandTest, DialogsThatChangeNothingLeaveTheListUnchanged) {
    // The only task is hidden from the start, so a filter that hides every task finds nothing to
    // alter. With a shown task the same steps would count as a change, as in the suite above.
    TaskSpec hidden;
    hidden.isVisible = "0";
    const QString path =
        writeFile(test.path("list.xml"), listXml(taskXml(hidden), categoryXml("id1", "Work", 0, 0x00FFFFFF)));
    const QByteArray stored = readFile(path);
    frmMain window(context);
    window.show();
    window.loadListFile(path);
    // The category dialog is confirmed with OK, not cancelled, so accepting it unaltered must not
    // mark the list either.
    whileModal(
        "frmCatagory", [&] { click(window, "cmdCategories"); },
        [](QWidget& dialog) { test::click(dialog, "cmdOK"); });
    hideEveryTaskWithTheFilter(window);
    EXPECT_FALSE(window.listIsChanged());
    window.close();
    EXPECT_TRUE(test.messages.shown().empty());
    EXPECT_EQ(readFile(path), stored);
}

// What the text box would change if the board wrote its text back: a lone LF or CR becomes
// the line-break marker, a CR LF inside a text too, a line or paragraph separator likewise.
TEST_F(FileCommandTest, OpeningAndSavingWithoutAnEditKeepsEveryTextByteForByte) {
    // The line breaks are written as character references because an XML parser turns a raw CR or
    // CR LF into LF. The letter after each \x escape is not a hex digit; one that was would be
    // read as part of the escape.
    QByteArray tasks;
    for (const QByteArray description :
         {"a&#10;b", "c&#13;d", "e&#13;&#10;f", "line&#10;", "&#13;", "g&lt;/BR&gt;h", "i\xE2\x80\xA8j",
          "k\xE2\x80\xA9l", "m\xC2\xA0n", "tab\there"}) {
        // Every task is visible, so each text really passes through a text box on the board, where
        // it could be altered.
        tasks += "<TASK><Class>A</Class><CategoryID>id0</CategoryID><CDate>200829</CDate><Description>" +
                 description + "</Description><isVisible>1</isVisible></TASK>";
    }
    const QString path = writeFile(test.path("list.xml"), listXml(tasks));
    // The same file is loaded and serialised without any window. Comparing with this and not with
    // the raw input leaves out differences that come from the serialiser alone.
    xml::Document untouched;
    ASSERT_TRUE(untouched.load(path));
    frmMain window(context);
    window.show();
    window.loadListFile(path);
    ASSERT_EQ(window.entryCount(), 10);
    // The entry reports the lone LF as CR LF, while the file must keep the LF. The value shown and
    // the value stored therefore differ, and saving must not write the shown one back.
    EXPECT_EQ(window.entry(1).getDescription(), "a\r\nb");
    click(window, "cmdSaveXML");
    EXPECT_TRUE(test.messages.shown().empty());
    // The tasks have their identifiers now, given on opening as the creation stamps are.
    EXPECT_EQ(test::identifiersOf(readFile(path)).size(), 10);
    // Identifiers are the one permitted addition, so they are removed before the comparison. In
    // front of :: the name test means the namespace, although the fixture has a member called
    // test.
    EXPECT_EQ(test::withoutIdentifiers(readFile(path)), untouched.serialize());
}

} // namespace
