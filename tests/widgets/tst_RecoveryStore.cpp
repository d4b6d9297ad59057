#include "document/RecoveryStore.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "support/BoardFixtures.h"
#include "support/ReadOnlyFolder.h"
#include "support/TestDoubles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vexo;
using namespace vexo::test;

namespace {

constexpr QFile::Permissions permissionBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

class RecoveryStoreTest : public ::testing::Test {
protected:
    // A list file with one task of that text; the document as the program holds it.
    xml::Document listWith(const QString& path, const QString& text) {
        TaskSpec task;
        task.description = text;
        writeFile(path, listXml(taskXml(task)));
        xml::Document document;
        EXPECT_TRUE(document.load(path));
        return document;
    }
    // Moves a file's modification time by the given seconds from now.
    static void touch(const QString& path, int seconds) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFile::FileModificationTime));
    }
    QStringList recoveryFiles() const { return QDir(store.folder()).entryList(QDir::Files | QDir::Hidden); }

    TestContext test;
    RecoveryStore store{test.path("state")};
};

TEST_F(RecoveryStoreTest, TheStateFolderFollowsXdgStateHome) {
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    const struct Restore {
        QByteArray value;
        ~Restore() { qputenv("XDG_STATE_HOME", value); }
    } restore{saved};
    qputenv("XDG_STATE_HOME", "/var/tmp/somebody/state");
    EXPECT_EQ(RecoveryStore::userStateHome(), "/var/tmp/somebody/state");
    // The convention ignores a relative path, and an empty one.
    for (const char* ignored : {"relative/state", ""}) {
        qputenv("XDG_STATE_HOME", ignored);
        EXPECT_EQ(RecoveryStore::userStateHome(), QDir::homePath() + "/.local/state") << ignored;
    }
    EXPECT_EQ(RecoveryStore("/s").folder(), "/s/vexotodo/recovery");
}

TEST_F(RecoveryStoreTest, TheCopysNameSpellsTheListsAbsolutePath) {
    EXPECT_EQ(store.copyPathFor("/home/anna/100% done/list.xml"),
              store.folder() + "/%2Fhome%2Fanna%2F100%25 done%2Flist.xml.recovery.xml");
    EXPECT_EQ(store.copyPathFor("/home/anna/./lists/../list.xml"), store.copyPathFor("/home/anna/list.xml"));
    EXPECT_EQ(store.copyPathFor("relative.xml"), store.copyPathFor(QDir::current().filePath("relative.xml")));
}

TEST_F(RecoveryStoreTest, ACopyHoldsTheBytesOfASaveAndOnlyTheUserMayReadIt) {
    const QString list = test.path("list.xml");
    const xml::Document document = listWith(list, "typed but not saved");
    store.write(list, document);
    const QString copy = store.copyPathFor(list);
    EXPECT_EQ(readFile(copy), document.serialize());
    EXPECT_EQ(QFileInfo(copy).permissions() & permissionBits, QFile::ReadOwner | QFile::WriteOwner);
    const QFile::Permissions folderOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    EXPECT_EQ(QFileInfo(store.folder()).permissions() & permissionBits, folderOnly);
    EXPECT_EQ(QFileInfo(test.path("state/vexotodo")).permissions() & permissionBits, folderOnly);
    // A second copy replaces the first, keeps the mode and leaves no temporary file.
    document.documentElement().requireChild("Title").setText("Renamed");
    store.write(list, document);
    EXPECT_EQ(readFile(copy), document.serialize());
    EXPECT_EQ(QFileInfo(copy).permissions() & permissionBits, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(recoveryFiles(), QStringList{QFileInfo(copy).fileName()});
}

TEST_F(RecoveryStoreTest, AStateHomeThatIsMissingIsCreatedForTheUserOnly) {
    const RecoveryStore deep(test.path("home/.local/state"));
    const QString list = test.path("list.xml");
    deep.write(list, listWith(list, "x"));
    EXPECT_TRUE(QFile::exists(deep.copyPathFor(list)));
    EXPECT_EQ(QFileInfo(test.path("home/.local/state")).permissions() & permissionBits,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(RecoveryStoreTest, AWriteThatCannotReachTheDiskThrowsAndKeepsTheOldCopy) {
    const QString list = test.path("list.xml");
    const xml::Document document = listWith(list, "first");
    store.write(list, document);
    const QByteArray first = readFile(store.copyPathFor(list));
    {
        ReadOnlyFolder locked(store.folder());
        ASSERT_TRUE(locked.isEffective());
        document.documentElement().requireChild("Title").setText("second");
        EXPECT_THROW(store.write(list, document), Error);
    }
    EXPECT_EQ(readFile(store.copyPathFor(list)), first);
    // A state home that is a file cannot hold the folder.
    writeFile(test.path("plain"), "not a folder");
    EXPECT_THROW(RecoveryStore(test.path("plain")).write(list, document), Error);
}

TEST_F(RecoveryStoreTest, RemovingTheLastCopyLeavesNoFolderBehind) {
    const QString a = test.path("a.xml"), b = test.path("b.xml");
    store.write(a, listWith(a, "a"));
    store.write(b, listWith(b, "b"));
    store.remove(a);
    EXPECT_FALSE(QFile::exists(store.copyPathFor(a)));
    EXPECT_TRUE(QFile::exists(store.copyPathFor(b)));
    store.remove(b);
    EXPECT_FALSE(QFileInfo::exists(test.path("state/vexotodo")));
    EXPECT_TRUE(QFileInfo(test.path("state")).isDir());
    EXPECT_NO_THROW(store.remove(b));
}

TEST_F(RecoveryStoreTest, ACopyIsPendingWhenItIsNewerThanItsListOrTheListIsGone) {
    const QString list = test.path("list.xml");
    store.write(list, listWith(list, "x"));
    const QString copy = store.copyPathFor(list);
    touch(list, -60);
    const std::optional<RecoveryCopy> pending = store.pendingCopyFor(list);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->path, copy);
    EXPECT_EQ(pending->listPath, list);
    EXPECT_EQ(pending->written, QFileInfo(copy).lastModified());
    // A list saved after the copy was written (by another program, say) wins.
    touch(list, +60);
    EXPECT_FALSE(store.pendingCopyFor(list));
    EXPECT_TRUE(store.pendingCopies().empty());
    QFile::remove(list);
    EXPECT_TRUE(store.pendingCopyFor(list));
    EXPECT_FALSE(store.pendingCopyFor(test.path("other.xml")));
}

TEST_F(RecoveryStoreTest, PendingCopiesComeNewestFirstAndOtherFilesAreNoCopies) {
    const QString older = test.path("older.xml"), newer = test.path("sub/newer 100%.xml");
    QDir(test.dir()).mkdir("sub");
    store.write(older, listWith(older, "o"));
    store.write(newer, listWith(newer, "n"));
    touch(older, -120);
    touch(newer, -120);
    touch(store.copyPathFor(older), -30);
    touch(store.copyPathFor(newer), -10);
    // Left by a crash during a write, put there by hand, or not naming an absolute path.
    writeFile(store.copyPathFor(older) + ".Ab12Cd", "partial");
    writeFile(store.folder() + "/notes.txt", "mine");
    writeFile(store.folder() + "/relative.recovery.xml", "?");
    const std::vector<RecoveryCopy> copies = store.pendingCopies();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies.at(0).listPath, newer);
    EXPECT_EQ(copies.at(1).listPath, older);
    EXPECT_TRUE(RecoveryStore(test.path("nothing here")).pendingCopies().empty());
}

TEST_F(RecoveryStoreTest, ACopyReadsBackAsTheListAndAnUnreadableOneIsNamedAndKept) {
    const QString list = test.path("list.xml");
    store.write(list, listWith(list, "typed"));
    QFile::remove(list);
    const xml::Document read = store.read(*store.pendingCopyFor(list));
    EXPECT_TRUE(read.serialize().contains("typed"));

    // Set aside, never deleted: neither the next copy of the list nor a second broken one replaces it.
    const QByteArray brokenBytes = "<VexoTaskList><TASKS>cut off";
    for (const QString& keptAs :
         {store.copyPathFor(list) + ".unreadable", store.copyPathFor(list) + ".unreadable2"}) {
        writeFile(store.copyPathFor(list), brokenBytes);
        const RecoveryCopy broken = *store.pendingCopyFor(list);
        try {
            store.read(broken);
            FAIL() << "an unreadable copy was read";
        } catch (const xml::XmlError& error) {
            const QString text = error.description();
            EXPECT_TRUE(text.startsWith("The recovery copy of " + list + " cannot be read: "))
                << text.toStdString();
            EXPECT_TRUE(text.endsWith("\nIt is kept as " + keptAs + ".")) << text.toStdString();
        }
        EXPECT_EQ(readFile(keptAs), brokenBytes);
        EXPECT_FALSE(store.pendingCopyFor(list));
    }
    EXPECT_TRUE(store.pendingCopies().empty());
}

// A copy is not read back where its encoding cannot change it; where it could, the copy is
// written as a Save would write it, so that it restores the text typed.
TEST_F(RecoveryStoreTest, ACopyInAnEncodingThatWouldChangeItIsWrittenAsASaveWritesIt) {
    const QString title = u"\u00E4 \u20AC <&> # x"_qs;
    const std::pair<const char*, const char*> cases[] = {
        {"UTF-8", "UTF-8"}, {"iso-8859-1", "iso-8859-1"}, {"UTF-7", "iso-8859-1"}, {"BS_4730", "iso-8859-1"}};
    const QString list = test.path("list.xml");
    for (const auto& [declared, written] : cases) {
        writeFile(list, "<?xml version=\"1.0\" encoding=\"" + QByteArray(declared) +
                            "\"?><VexoTaskList><Title>x</Title></VexoTaskList>");
        xml::Document document;
        ASSERT_TRUE(document.load(list)) << declared;
        document.requireChild("VexoTaskList").requireChild("Title").setText(title);
        store.write(list, document);
        const QByteArray copy = readFile(store.copyPathFor(list));
        EXPECT_TRUE(copy.startsWith("<?xml version=\"1.0\" encoding=\"" + QByteArray(written) + "\"?>"))
            << declared << ": " << copy.left(60).toStdString();
        touch(store.copyPathFor(list), 60);
        const xml::Document restored = store.read(*store.pendingCopyFor(list));
        EXPECT_EQ(restored.requireChild("VexoTaskList").requireChild("Title").text(), title) << declared;
    }
}

TEST_F(RecoveryStoreTest, TheQuestionNamesTheListAndWhenTheCopyWasWritten) {
    const RecoveryCopy copy{"/state/copy", "/home/anna/list.xml",
                            QDateTime(QDate(2026, 12, 22), QTime(7, 5, 30))};
    EXPECT_EQ(restoreQuestion(copy, test.clock),
              "Unsaved changes of /home/anna/list.xml from 22.12.2026 07:05 were found. Restore them?");
}

} // namespace
