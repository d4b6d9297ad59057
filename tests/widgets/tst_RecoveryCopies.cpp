#include "app/frmMain.h"
#include "board/vTodoEntry.h"
#include "document/TaskListDocument.h"
#include "model/ListFile.h"
#include "platform/Error.h"
#include "support/BoardFixtures.h"
#include "support/ReadOnlyFolder.h"
#include "support/TaskListFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>

using namespace vexo;
using namespace vexo::test;

namespace {

class RecoveryCopyTest : public ::testing::Test {
protected:
    RecoveryCopyTest() { writeDefaultClassesDat(test); }

    void click(frmMain& window, const char* name) {
        QTest::mouseClick(window.findChild<QPushButton*>(name), Qt::LeftButton);
    }
    QTextEdit* subjectBox(frmMain& window, int k) {
        return window.entry(k).panel()->findChild<QTextEdit*>("txtSubject");
    }
    QTimer* recoveryTimer(frmMain& window) { return window.findChild<QTimer*>("recoveryTimer"); }
    QString pathBox(const frmMain& window) const {
        return window.findChild<QLineEdit*>("txtFilePath")->text();
    }

    // A list file with one task, opened, typed into and its copy written as the timer would.
    void openTypeAndCopy(frmMain& window, const QString& path, const QString& typed = "typed") {
        writeFile(path, listXml(shownTasks(1)));
        window.loadListFile(path);
        QTest::keyClicks(subjectBox(window, 1), typed);
        ASSERT_TRUE(recoveryTimer(window)->isActive());
        window.writeRecoveryCopy();
        ASSERT_TRUE(hasCopy(path));
    }
    // Whether the list has a copy, of any window (the one of the test, or one a crash left); a
    // folder that cannot be opened holds none.
    bool hasCopy(const QString& listPath) const {
        try {
            return !test.recovery.copyPathsFor(listPath).empty();
        } catch (const Error&) {
            return false;
        }
    }
    // Removes every copy of the list, as at the end of a case.
    void removeCopies(const QString& listPath) const {
        for (const QString& copy : test.recovery.copyPathsFor(listPath)) {
            QFile::remove(copy);
        }
    }
    QByteArray copyOf(const QString& listPath) const {
        const std::vector<QString> copies = test.recovery.copyPathsFor(listPath);
        EXPECT_EQ(copies.size(), 1u);
        return copies.empty() ? QByteArray() : readFile(copies.front());
    }
    // What a crash leaves: the list file as last saved and a newer copy holding the typed text.
    void leaveCrashCopy(const QString& listPath, const QString& typed) {
        writeFile(listPath, listXml(shownTasks(1)));
        TaskSpec task;
        task.description = typed;
        xml::Document document;
        document.loadXml(listXml(taskXml(task)));
        test.recovery.write(listPath, document);
        makeOlder(listPath, 600);
    }
    static void makeOlder(const QString& path, int seconds) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFile::FileModificationTime));
    }
    // Start-up after a crash: the one question is answered so.
    void startAfterCrash(frmMain& window, MessageAnswer answer) {
        test.messages.expect(answer);
        window.offerRecoveryCopy();
        ASSERT_EQ(test.messages.shown().size(), 1u);
    }
    QString question(const QString& listPath) const {
        return restoreQuestion(*test.recovery.pendingCopyFor(listPath), test.clock);
    }

    TestContext test;
    AppContext context = test.context();
};

TEST_F(RecoveryCopyTest, TypingWritesACopyAbout2SecondsLaterNotOnTheKeystroke) {
    frmMain window(context);
    window.show();
    const QString path = test.path("list.xml");
    writeFile(path, listXml(shownTasks(1)));
    window.loadListFile(path);
    QTest::keyClicks(subjectBox(window, 1), "buy milk");
    EXPECT_FALSE(hasCopy(path));
    EXPECT_EQ(recoveryTimer(window)->interval(), 2000);
    EXPECT_TRUE(recoveryTimer(window)->isSingleShot());
    QTRY_VERIFY_WITH_TIMEOUT(hasCopy(path), 10000);
    EXPECT_TRUE(copyOf(path).endsWith(window.listDOM()->serialize()));
    EXPECT_TRUE(copyOf(path).contains("buy milk"));
    // Nothing was written to the list file itself.
    EXPECT_EQ(readFile(path), listXml(shownTasks(1)));
}

TEST_F(RecoveryCopyTest, OpeningAListWithoutChangesWritesNoCopy) {
    frmMain window(context);
    const QString path = test.path("list.xml");
    writeFile(path, listXml(shownTasks(3)));
    window.loadListFile(path);
    window.writeRecoveryCopy();
    window.close();
    EXPECT_FALSE(QFileInfo::exists(test.path("state/vexotodo")));
    EXPECT_TRUE(test.messages.shown().empty());
}

TEST_F(RecoveryCopyTest, ASuccessfulSaveRemovesTheCopy) {
    frmMain window(context);
    const QString path = test.path("list.xml");
    openTypeAndCopy(window, path);
    click(window, "cmdSaveXML");
    EXPECT_FALSE(hasCopy(path));
    EXPECT_FALSE(QFileInfo::exists(test.path("state/vexotodo")));
    window.writeRecoveryCopy();
    EXPECT_FALSE(hasCopy(path));
}

TEST_F(RecoveryCopyTest, AFailedSaveKeepsTheCopyAlsoWhenTheListIsClosed) {
    QDir(test.dir()).mkdir("locked");
    frmMain window(context);
    const QString path = test.path("locked/list.xml");
    openTypeAndCopy(window, path, "first");
    QTest::keyClicks(subjectBox(window, 1), " second");
    ReadOnlyFolder locked(test.path("locked"));
    ASSERT_TRUE(locked.isEffective());
    test.messages.expect(MessageAnswer::Ok);
    click(window, "cmdSaveXML");
    EXPECT_TRUE(hasCopy(path));
    // Closing saves again, which fails again: the copy stays, with what was typed last.
    test.messages.expect(MessageAnswer::Yes);
    test.messages.expect(MessageAnswer::Ok);
    window.close();
    EXPECT_TRUE(copyOf(path).contains("first second"));
    EXPECT_EQ(test.messages.shown().size(), 3u);
}

TEST_F(RecoveryCopyTest, TheSaveFirstPromptAndReplacingTheListRemoveTheCopy) {
    const struct {
        const char* command;
        MessageAnswer answer;
    } cases[] = {
        {"cmdLoadXML", MessageAnswer::No},
        {"cmdLoadXML", MessageAnswer::Yes},
        {"cmdNew", MessageAnswer::No},
        {"cmdNew", MessageAnswer::Yes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.answer == MessageAnswer::Yes ? " Yes" : " No"));
        frmMain window(context);
        const QString path = test.path("list.xml");
        openTypeAndCopy(window, path);
        const QString other = test.path("other.xml");
        writeFile(other, listXml(shownTasks(2)));
        test.messages.expect(c.answer);
        test.fileDialog.expectPath(other);
        click(window, c.command);
        EXPECT_FALSE(hasCopy(path));
        EXPECT_EQ(window.currentFilePath(), other);
        EXPECT_EQ(readFile(path).contains("typed"), c.answer == MessageAnswer::Yes);
    }
}

TEST_F(RecoveryCopyTest, NoThenACancelledDialogKeepsTheCopyOfTheListStillOpen) {
    frmMain window(context);
    const QString path = test.path("list.xml");
    openTypeAndCopy(window, path);
    test.messages.expect(MessageAnswer::No);
    test.fileDialog.expectCancel();
    click(window, "cmdLoadXML");
    EXPECT_TRUE(window.listIsChanged());
    EXPECT_TRUE(hasCopy(path));
}

TEST_F(RecoveryCopyTest, ACleanExitRemovesTheCopyWhateverTheAnswer) {
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        frmMain window(context);
        const QString path = test.path("list.xml");
        openTypeAndCopy(window, path);
        test.messages.expect(answer);
        window.close();
        EXPECT_FALSE(hasCopy(path));
        EXPECT_FALSE(QFileInfo::exists(test.path("state/vexotodo")));
    }
}

TEST_F(RecoveryCopyTest, StartUpWithoutCopiesAsksNothingAndCreatesNothing) {
    frmMain window(context);
    window.offerRecoveryCopy();
    EXPECT_TRUE(test.messages.shown().empty());
    EXPECT_FALSE(QFileInfo::exists(test.path("state")));
    EXPECT_EQ(pathBox(window), "List not loaded");
}

TEST_F(RecoveryCopyTest, YesAtStartUpOpensTheListWithTheRecoveredTextMarkedChanged) {
    const QString path = test.path("list.xml");
    leaveCrashCopy(path, "typed before the crash");
    const QByteArray listBefore = readFile(path);
    const QString written =
        test.clock.shortDateTime(QFileInfo(test.recovery.copyPathFor(path)).lastModified());
    frmMain window(context);
    startAfterCrash(window, MessageAnswer::Yes);
    const MessageBoxRequest& asked = test.messages.shown().at(0);
    EXPECT_EQ(asked.text, "Unsaved changes of " + path + " from " + written + " were found. Restore them?");
    EXPECT_EQ(asked.title, "Restore");
    EXPECT_EQ(asked.icon, MessageIcon::Question);
    EXPECT_EQ(asked.buttons, MessageButtons::YesNo);
    ASSERT_EQ(window.entryCount(), 1);
    EXPECT_EQ(window.entry(1).getDescription(), "typed before the crash");
    EXPECT_TRUE(window.listIsChanged());
    EXPECT_EQ(window.currentFilePath(), path);
    EXPECT_EQ(pathBox(window), path);
    EXPECT_TRUE(window.findChild<QPushButton*>("cmdAdd")->isEnabled());
    EXPECT_EQ(readFile(path), listBefore);
    EXPECT_TRUE(hasCopy(path));
    click(window, "cmdSaveXML");
    EXPECT_TRUE(readFile(path).contains("typed before the crash"));
    EXPECT_FALSE(hasCopy(path));
}

TEST_F(RecoveryCopyTest, NoAtStartUpDeletesTheCopyAndOpensNothing) {
    const QString path = test.path("list.xml");
    leaveCrashCopy(path, "typed");
    const QByteArray listBefore = readFile(path);
    frmMain window(context);
    startAfterCrash(window, MessageAnswer::No);
    EXPECT_FALSE(hasCopy(path));
    EXPECT_FALSE(window.listDOM());
    EXPECT_EQ(pathBox(window), "List not loaded");
    EXPECT_EQ(readFile(path), listBefore);
}

// Each crashed list is named; the newest is offered, the others stay for the next start, where
// the question names those left.
// One question names each list and its copy's time, the newest first, and the user picks the
// one to restore; the others stay and are offered at the next start, where No deletes the one
// picked.
TEST_F(RecoveryCopyTest, StartUpWithThreeCrashedListsAsksOnceWhichToRestoreAndKeepsTheOthers) {
    const QString oldest = test.path("oldest.xml"), middle = test.path("middle.xml"),
                  newest = test.path("newest.xml");
    leaveCrashCopy(oldest, "o");
    leaveCrashCopy(middle, "m");
    leaveCrashCopy(newest, "n");
    makeOlder(test.recovery.copyPathFor(oldest), 120);
    makeOlder(test.recovery.copyPathFor(middle), 60);
    // Touched after the crash; its copy keeps no base.
    makeOlder(oldest, 0);
    const auto when = [&](const QString& list) {
        return test.clock.shortDateTime(QFileInfo(test.recovery.copyPathFor(list)).lastModified());
    };
    // Named before the window restores (and so renames) a copy.
    const QString oldestItem = oldest + " from " + when(oldest) +
                               ". The list file was written after them: restored, they replace its later "
                               "changes once you save.";
    const QStringList items{newest + " from " + when(newest) + ".", middle + " from " + when(middle) + ".",
                            oldestItem};
    {
        frmMain window(context);
        test.messages.expectChoice({true, 1});
        window.offerRecoveryCopy();
        ASSERT_EQ(test.messages.choices().size(), 1u);
        const ChoiceRequest& asked = test.messages.choices().front();
        EXPECT_EQ(asked.title, "Restore");
        EXPECT_EQ(asked.text,
                  "Unsaved changes of 3 lists were found. Pick the list whose changes to restore: "
                  "Yes restores them, No deletes them. The others stay and are offered again at "
                  "the next start.");
        EXPECT_EQ(asked.items, items);
        EXPECT_TRUE(test.messages.shown().empty());
        EXPECT_EQ(window.currentFilePath(), middle);
        EXPECT_EQ(window.entry(1).getDescription(), "m");
        EXPECT_TRUE(window.listIsChanged());
        EXPECT_TRUE(hasCopy(newest));
        EXPECT_TRUE(hasCopy(oldest));
        test.messages.clear();
        test.messages.expect(MessageAnswer::Yes);
        window.close();
    }
    test.messages.clear();
    frmMain again(context);
    test.messages.expectChoice({false, 1});
    again.offerRecoveryCopy();
    ASSERT_EQ(test.messages.choices().size(), 1u);
    EXPECT_EQ(test.messages.choices().front().items,
              (QStringList{newest + " from " + when(newest) + ".", oldestItem}));
    EXPECT_FALSE(again.listDOM());
    EXPECT_FALSE(hasCopy(oldest));
    EXPECT_EQ(question(newest),
              "Unsaved changes of " + newest + " from " + when(newest) + " were found. Restore them?");
}

TEST_F(RecoveryCopyTest, ACopyOfADeletedListIsOfferedAndSaveAsksForAFile) {
    const QString path = test.path("gone.xml");
    leaveCrashCopy(path, "typed");
    QFile::remove(path);
    frmMain window(context);
    test.messages.expect(MessageAnswer::Yes);
    window.offerRecoveryCopy();
    EXPECT_EQ(window.entry(1).getDescription(), "typed");
    EXPECT_EQ(pathBox(window), path);
    const QString chosen = test.path("found again.xml");
    test.fileDialog.expectPath(chosen);
    click(window, "cmdSaveXML");
    ASSERT_EQ(test.fileDialog.requests().size(), 1u);
    EXPECT_EQ(test.fileDialog.requests().at(0).mode, FileDialogMode::Save);
    EXPECT_TRUE(readFile(chosen).contains("typed"));
    EXPECT_EQ(window.currentFilePath(), chosen);
    EXPECT_FALSE(window.listIsChanged());
    EXPECT_FALSE(hasCopy(path));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(RecoveryCopyTest, AnUnreadableCopyIsReportedAndKeptAndTheNextOneIsOffered) {
    const QString broken = test.path("broken.xml"), fine = test.path("fine.xml");
    leaveCrashCopy(fine, "fine");
    leaveCrashCopy(broken, "x");
    const QString brokenCopy = test.recovery.copyPathFor(broken);
    writeFile(brokenCopy, "<VexoTaskList><TASKS><TASK>");
    makeOlder(test.recovery.copyPathFor(fine), 60);
    const QString fineQuestion = question(fine);
    frmMain window(context);
    test.messages.expect(MessageAnswer::Ok);
    test.messages.expect(MessageAnswer::No);
    window.offerRecoveryCopy();
    ASSERT_EQ(test.messages.shown().size(), 2u);
    const QString report = test.messages.shown().at(0).text;
    EXPECT_TRUE(report.startsWith("XML-Read-Error: The recovery copy of " + broken + " cannot be read: "))
        << report.toStdString();
    EXPECT_TRUE(report.endsWith("It is kept as " + brokenCopy + ".unreadable.")) << report.toStdString();
    EXPECT_EQ(test.messages.shown().at(0).title, "Error");
    EXPECT_EQ(readFile(brokenCopy + ".unreadable"), "<VexoTaskList><TASKS><TASK>");
    EXPECT_EQ(test.messages.shown().at(1).text, fineQuestion);
    EXPECT_FALSE(window.listDOM());
}

TEST_F(RecoveryCopyTest, OpenListOffersANewerCopyOfThatList) {
    const QString path = test.path("list.xml");
    for (const MessageAnswer answer : {MessageAnswer::Yes, MessageAnswer::No}) {
        leaveCrashCopy(path, "recovered");
        const QString asked = question(path);
        frmMain window(context);
        test.messages.expect(answer);
        test.fileDialog.expectPath(path);
        click(window, "cmdLoadXML");
        EXPECT_EQ(test.messages.texts(), QStringList{asked});
        EXPECT_EQ(window.currentFilePath(), path);
        EXPECT_EQ(window.entry(1).getDescription() == "recovered", answer == MessageAnswer::Yes);
        EXPECT_EQ(window.listIsChanged(), answer == MessageAnswer::Yes);
        EXPECT_EQ(hasCopy(path), answer == MessageAnswer::Yes);
        test.messages.clear();
        removeCopies(path);
    }
}

TEST_F(RecoveryCopyTest, AListGivenOnTheCommandLineIsOfferedItsCopy) {
    const QString path = test.path("list.xml");
    leaveCrashCopy(path, "recovered");
    const QString asked = question(path);
    frmMain window(context);
    test.messages.expect(MessageAnswer::Yes);
    window.openGivenList(path);
    EXPECT_EQ(test.messages.texts(), QStringList{asked});
    EXPECT_EQ(window.entry(1).getDescription(), "recovered");
    EXPECT_TRUE(window.listIsChanged());
}

// Two windows on one list (two sessions on a shared folder): each keeps a copy of its own, an
// open window's copy is offered to no one, a save removes only the saving window's copy, and
// the copy of the window that crashed is offered after the restart.
TEST_F(RecoveryCopyTest, TwoWindowsOnOneListKeepTheirOwnCopiesThroughACrash) {
    const QString path = writeFile(test.path("list.xml"), listXml(shownTasks(1)));
    frmMain first(context);
    auto second = std::make_unique<frmMain>(context);
    first.loadListFile(path);
    second->loadListFile(path);
    QTest::keyClicks(subjectBox(first, 1), " typed in the first");
    QTest::keyClicks(subjectBox(*second, 1), " typed in the second");
    first.writeRecoveryCopy();
    second->writeRecoveryCopy();
    ASSERT_EQ(test.recovery.copyPathsFor(path).size(), 2u);
    EXPECT_FALSE(test.recovery.pendingCopyFor(path));

    second.reset();
    const std::optional<RecoveryCopy> left = test.recovery.pendingCopyFor(path);
    ASSERT_TRUE(left);
    EXPECT_TRUE(readFile(left->path).contains("typed in the second"));
    click(first, "cmdSaveXML");
    ASSERT_EQ(test.recovery.copyPathsFor(path), std::vector<QString>{left->path});
    EXPECT_TRUE(readFile(path).contains("typed in the first"));

    // Both windows changed the task: restored, the second's text is merged with the first's save
    // and both are kept.
    frmMain restarted(context);
    test.messages.expect(MessageAnswer::Yes);
    test.messages.expect(MessageAnswer::Ok);
    restarted.offerRecoveryCopy();
    ASSERT_EQ(test.messages.shown().size(), 2u);
    EXPECT_TRUE(test.messages.texts().back().contains("changed on both sides"));
    ASSERT_EQ(restarted.entryCount(), 2);
    EXPECT_TRUE(restarted.entry(1).getDescription().endsWith(" typed in the second"));
    EXPECT_TRUE(restarted.entry(2).getDescription().endsWith(" typed in the first"));
    // Restored, the copy is the restarted window's: its save removes it.
    click(restarted, "cmdSaveXML");
    EXPECT_FALSE(hasCopy(path));
}

// Two windows starting at the same instant after a crash (two processes: each its own store on
// the folder): the first to find the crashed window's copy claims it while it asks, so that the
// second asks nothing; restored, the copy is the first window's.
TEST_F(RecoveryCopyTest, TwoWindowsStartingTogetherOfferACrashedCopyOnce) {
    const QString path = test.path("list.xml");
    auto crashed = std::make_unique<frmMain>(context);
    openTypeAndCopy(*crashed, path, " typed before the crash");
    crashed.reset();
    RecoveryStore otherProcess{test.path("state")};
    AppContext otherContext{context.messages, context.fileDialog, context.colorChooser, context.settings,
                            context.clock,    context.program,    context.classes,      otherProcess};
    frmMain first(context);
    frmMain second(otherContext);
    // A box the second window showed would find no answer and fail the test.
    test.messages.expect(MessageAnswer::Yes, [&] { second.offerRecoveryCopy(); });
    first.offerRecoveryCopy();
    ASSERT_EQ(test.messages.shown().size(), 1u);
    EXPECT_FALSE(second.listDOM());
    ASSERT_EQ(first.entryCount(), 1);
    EXPECT_TRUE(first.entry(1).getDescription().endsWith(" typed before the crash"));
    frmMain third(otherContext);
    third.offerRecoveryCopy();
    EXPECT_EQ(test.messages.shown().size(), 1u);
    click(first, "cmdSaveXML");
    EXPECT_TRUE(readFile(path).contains(" typed before the crash"));
    EXPECT_FALSE(hasCopy(path));
}

// A crash, then the list file written before the restart: touched (a backup, a sync tool) or
// changed by another writer (a second window, a sync run: it keeps the identifiers it read).
// The copy keeps beside it the list as its window read it, so that restoring merges what the
// file got since into the typing, task by task: neither is lost. The list has no identifiers
// yet and its second task no creation stamp, which the window gives it in memory only.
TEST_F(RecoveryCopyTest, ACrashThenTheListWrittenElsewhereRestoresTheTypingAndTheLaterChange) {
    const QString path = test.path("list.xml");
    TaskSpec one;
    one.description = "one";
    TaskSpec two;
    two.description = "two";
    two.creationDate.clear();
    const QString merged =
        "The list file " + path +
        " was changed by another program. Its changes were merged into the open list; nothing "
        "of either side was lost:\n- tasks changed there: \"two, changed elsewhere\"\n- tasks "
        "added there: \"Task 1\"\n\nThe merged list is not saved yet.";
    const QString restoredWhole =
        "The unsaved changes of " + path +
        " cannot be merged with what its file got since: the copy of the list file they "
        "were made on cannot be read.\nThey were restored whole; Save List replaces the "
        "file with them.";
    const struct {
        const char* what;
        bool changed;
        // The base kept beside the copy damaged after the crash.
        bool baseDamaged;
        QStringList shown;
        QString told;
    } cases[] = {
        {"touched", false, false, {"one typed before the crash", "two"}, {}},
        {"changed", true, false, {"one typed before the crash", "two, changed elsewhere", "Task 1"}, merged},
        {"changed, the base damaged", true, true, {"one typed before the crash", "two"}, restoredWhole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, listXml(taskXml(one) + taskXml(two)));
        auto crashed = std::make_unique<frmMain>(context);
        crashed->loadListFile(path);
        QTest::keyClicks(subjectBox(*crashed, 1), " typed before the crash");
        crashed->writeRecoveryCopy();
        crashed.reset();
        const QString copy = test.recovery.copyPathsFor(path).at(0);
        if (c.changed) {
            ListFile elsewhere(path);
            const xml::Document theirs = elsewhere.read();
            xml::Node task = tasksElement(theirs).firstChild().nextSibling();
            task.requireChild(tags::description).setText("two, changed elsewhere");
            tasksElement(theirs).appendChild(theirs.importNode(
                parseXml(listXml(shownTasks(1))).documentElement().requireChild(tags::tasks).firstChild()));
            ASSERT_TRUE(elsewhere.save(theirs).saved);
        }
        if (c.baseDamaged) {
            const QString base = copy.chopped(QString(".recovery.xml").size()) + ".base.xml";
            writeFile(base, readFile(base).replace("two", "tw0"));
        }
        makeOlder(copy, 60);
        makeOlder(path, 0);
        const QString asked = question(path);
        EXPECT_TRUE(
            asked.endsWith(" were found. The list file was written after them: restored, they are merged "
                           "with its later changes. Restore them?"))
            << asked.toStdString();

        frmMain restarted(context);
        test.messages.expect(MessageAnswer::Yes);
        if (!c.told.isEmpty()) {
            test.messages.expect(MessageAnswer::Ok);
        }
        restarted.offerRecoveryCopy();
        const QStringList expectedTexts = c.told.isEmpty() ? QStringList{asked} : QStringList{asked, c.told};
        EXPECT_EQ(test.messages.texts(), expectedTexts);
        QStringList texts;
        for (int k = 1; k <= restarted.entryCount(); ++k) {
            texts << restarted.entry(k).getDescription();
        }
        EXPECT_EQ(texts, c.shown);
        EXPECT_TRUE(restarted.listIsChanged());
        // The file as it is now is the restored list's version: a look at the disk finds nothing.
        EXPECT_EQ(restarted.list().checkDisk().outcome, DiskCheck::Outcome::Unchanged);
        // Saved, the list holds what the board shows, and the copy and its base are gone.
        click(restarted, "cmdSaveXML");
        EXPECT_TRUE(readFile(path).contains("one typed before the crash"));
        EXPECT_EQ(readFile(path).contains("two, changed elsewhere"),
                  c.shown.contains("two, changed elsewhere"));
        EXPECT_FALSE(QFileInfo::exists(test.path("state/vexotodo")));
        test.messages.clear();
    }
}

// After the crash, the list is written by someone else before the restart: touched (a backup,
// a sync tool) or changed by another writer. A copy that keeps no base (written by an older
// program) is offered all the same, restored whole, and the question says what that means.
TEST_F(RecoveryCopyTest, ACopyOlderThanItsListIsStillOfferedAndSaysSo) {
    const QString path = test.path("list.xml");
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "touched");
        leaveCrashCopy(path, "typed before the crash");
        if (changed) {
            writeFile(path, listXml(shownTasks(2)));
        }
        makeOlder(test.recovery.copyPathFor(path), 60);
        makeOlder(path, 0);
        const QString asked = question(path);
        EXPECT_TRUE(
            asked.endsWith(" were found. The list file was written after them: restored, they replace its "
                           "later changes once you save. Restore them?"))
            << asked.toStdString();
        frmMain window(context);
        test.messages.expect(MessageAnswer::Yes);
        window.offerRecoveryCopy();
        EXPECT_EQ(test.messages.texts(), QStringList{asked});
        ASSERT_EQ(window.entryCount(), 1);
        EXPECT_EQ(window.entry(1).getDescription(), "typed before the crash");
        EXPECT_TRUE(window.listIsChanged());
        // The file as it is now counts as replaced, as the question said: a look at the disk
        // (any change in its folder) merges nothing into the restored list.
        EXPECT_EQ(window.list().checkDisk().outcome, DiskCheck::Outcome::Unchanged);
        test.messages.clear();
        removeCopies(path);
    }
}

// Either way nothing is written: the box comes once, not at every copy, save or list opened.
TEST_F(RecoveryCopyTest, ACopyThatCannotBeWrittenOrAFolderThatIsRefusedIsReportedOnce) {
    const QString recoveryFolder = test.path("state/vexotodo/recovery");
    const struct {
        const char* name;
        std::function<void()> spoil;
        QString reported;
    } cases[] = {
        {"a file as the state folder", [&] { writeFile(test.path("state"), "not a folder"); },
         "XML-Write-Error: The folder " + test.path("state") + " cannot be opened: Not a directory"},
        {"a world-writable folder",
         [&] {
             QDir().mkpath(recoveryFolder);
             QFile::setPermissions(recoveryFolder, QFileDevice::Permissions(0x7777));
         },
         "XML-Write-Error: The folder " + recoveryFolder +
             " is refused: others may write to it. No recovery copies are kept there."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(test.path("state")).removeRecursively();
        QFile::remove(test.path("state"));
        c.spoil();
        frmMain window(context);
        const QString path = test.path("list.xml");
        writeFile(path, listXml(shownTasks(1)));
        window.loadListFile(path);
        QTest::keyClicks(subjectBox(window, 1), "a");
        test.messages.expect(MessageAnswer::Ok);
        window.writeRecoveryCopy();
        QTest::keyClicks(subjectBox(window, 1), "b");
        window.writeRecoveryCopy();
        EXPECT_EQ(test.messages.texts(), QStringList{c.reported});
        EXPECT_FALSE(hasCopy(path));
        test.messages.clear();
    }
    // Refused folders stay refused: saving, opening and the start-up ask nothing of them.
    frmMain window(context);
    const QString path = test.path("list.xml");
    test.messages.expect(MessageAnswer::Ok);
    window.offerRecoveryCopy();
    test.fileDialog.expectPath(path);
    click(window, "cmdLoadXML");
    QTest::keyClicks(subjectBox(window, 1), " saved anyway");
    window.writeRecoveryCopy();
    click(window, "cmdSaveXML");
    EXPECT_EQ(test.messages.texts(),
              QStringList{"XML-Read-Error: The folder " + recoveryFolder +
                          " is refused: others may write to it. No recovery copies are "
                          "kept there."});
    EXPECT_TRUE(readFile(path).contains(" saved anyway"));
    EXPECT_TRUE(QDir(recoveryFolder).isEmpty());
}

// A crash loop or a broken disk can leave thousands: each is kept aside, and the user gets one
// box that counts them and names the first few, then the question about the copy that is fine.
TEST_F(RecoveryCopyTest, ManyUnreadableCopiesAtStartUpGiveOneBox) {
    const QString fine = test.path("fine.xml");
    leaveCrashCopy(fine, "fine");
    makeOlder(test.recovery.copyPathFor(fine), 60);
    const QString fineQuestion = question(fine);
    constexpr int brokenCount = 5000;
    for (int i = 0; i < brokenCount; ++i) {
        const QString list = test.path(QStringLiteral("broken%1.xml").arg(i));
        writeFile(test.recovery.copyPathFor(list),
                  "VexoTODO recovery copy\n" + QFile::encodeName(list) + "\n<VexoTaskList><TASKS><TASK>");
    }
    frmMain window(context);
    test.messages.expect(MessageAnswer::Ok);
    test.messages.expect(MessageAnswer::No);
    window.offerRecoveryCopy();
    ASSERT_EQ(test.messages.shown().size(), 2u);
    const QStringList report = test.messages.shown().at(0).text.split("\n");
    EXPECT_EQ(report.at(0),
              "XML-Read-Error: 5000 recovery copies cannot be read. Each is kept with the ending "
              "\".unreadable\" in " +
                  test.recovery.folder() + ":");
    ASSERT_EQ(report.size(), 12);
    EXPECT_TRUE(report.at(1).startsWith(test.path("broken"))) << report.at(1).toStdString();
    EXPECT_EQ(report.at(11), "and 4990 more.");
    EXPECT_EQ(test.messages.shown().at(1).text, fineQuestion);
    const QStringList kept = QDir(test.recovery.folder()).entryList({"*.unreadable"}, QDir::Files);
    EXPECT_EQ(kept.size(), brokenCount);
    // Nothing is asked again about them at the next start.
    test.messages.clear();
    frmMain again(context);
    again.offerRecoveryCopy();
    EXPECT_TRUE(test.messages.shown().empty());
}

} // namespace

namespace {

TEST_F(RecoveryCopyTest, TheCopyOfAShortListIsWrittenEvery2Seconds) {
    frmMain window(context);
    const QString path = test.path("list.xml");
    openTypeAndCopy(window, path);
    QTest::keyClicks(subjectBox(window, 1), " more");
    EXPECT_EQ(recoveryTimer(window)->interval(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(copyOf(path).contains("typed more"), 10000);
}

// A list long enough that its copy takes its process a while (kept beside the tasks, where the
// board does not show it).
QByteArray longList() {
    QByteArray list = listXml(shownTasks(1));
    list.replace("</TASKS>", "</TASKS><Notes>" + QByteArray(30'000'000, 'x') + "</Notes>");
    return list;
}

// The copy's own process is ended with the save: it can neither put back a copy of changes that
// are saved now nor leave a half-written file in the folder.
TEST_F(RecoveryCopyTest, ASaveWhileACopyIsBeingWrittenLeavesNoCopyBehind) {
    frmMain window(context);
    const QString path = writeFile(test.path("list.xml"), longList());
    window.loadListFile(path);
    QTest::keyClicks(subjectBox(window, 1), "saved");
    window.startRecoveryCopy();
    click(window, "cmdSaveXML");
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a copy is still being written";
    EXPECT_FALSE(QFileInfo::exists(test.path("state/vexotodo")))
        << QDir(test.recovery.folder()).entryList(QDir::AllEntries | QDir::Hidden).join(' ').toStdString();
    EXPECT_TRUE(readFile(path).contains("saved"));
}

// Changes made while a copy is being written go into the one that follows it.
TEST_F(RecoveryCopyTest, AChangeWhileACopyIsBeingWrittenGetsTheNextCopy) {
    frmMain window(context);
    const QString path = writeFile(test.path("list.xml"), longList());
    window.loadListFile(path);
    QTest::keyClicks(subjectBox(window, 1), "first");
    window.startRecoveryCopy();
    QTest::keyClicks(subjectBox(window, 1), " second");
    window.writeRecoveryCopy();
    EXPECT_TRUE(copyOf(path).contains("first second"));
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

// A write that fails in the copy's own process is reported as one on the window's thread.
TEST_F(RecoveryCopyTest, AFailureWhileTheCopyIsWrittenIsReportedOnce) {
    frmMain window(context);
    const QString path = test.path("list.xml");
    openTypeAndCopy(window, path);
    const QByteArray written = copyOf(path);
    ReadOnlyFolder locked(test.recovery.folder());
    ASSERT_TRUE(locked.isEffective());
    QTest::keyClicks(subjectBox(window, 1), " more");
    test.messages.expect(MessageAnswer::Ok);
    window.writeRecoveryCopy();
    QTest::keyClicks(subjectBox(window, 1), " again");
    window.writeRecoveryCopy();
    ASSERT_EQ(test.messages.shown().size(), 1u);
    const QString reported = test.messages.texts().at(0);
    EXPECT_TRUE(reported.startsWith("XML-Write-Error: The file " + test.recovery.copyPathsFor(path).front() +
                                    " cannot be written: "))
        << reported.toStdString();
    EXPECT_EQ(copyOf(path), written);
}

} // namespace
