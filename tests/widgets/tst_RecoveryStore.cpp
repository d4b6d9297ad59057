#include "document/RecoveryStore.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/PrivateFolder.h"
#include "support/BoardFixtures.h"
#include "support/ReadOnlyFolder.h"
#include "support/TaskListFixture.h"
#include "support/TestDoubles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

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
    // A copy's first lines: what it is, then its list's path.
    static QByteArray headerFor(const QString& listPath) {
        return "VexoTODO recovery copy\n" + QUrl::toPercentEncoding(listPath, "/") + "\n";
    }
    // The list's bytes in its copy, after the header.
    QByteArray listBytesInCopy(const QString& listPath) const {
        const QByteArray copy = readFile(store.copyPathFor(listPath));
        EXPECT_TRUE(copy.startsWith(headerFor(listPath))) << copy.left(200).toStdString();
        return copy.mid(headerFor(listPath).size());
    }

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

TEST_F(RecoveryStoreTest, ACopyNamesItsListThenHoldsTheBytesOfASaveAndOnlyTheUserMayReadIt) {
    const QString list = test.path("list.xml");
    const xml::Document document = listWith(list, "typed but not saved");
    store.write(list, document);
    const QString copy = store.copyPathFor(list);
    EXPECT_EQ(readFile(copy), headerFor(list) + document.serialize());
    EXPECT_EQ(QFileInfo(copy).permissions() & permissionBits, QFile::ReadOwner | QFile::WriteOwner);
    const QFile::Permissions folderOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    EXPECT_EQ(QFileInfo(store.folder()).permissions() & permissionBits, folderOnly);
    EXPECT_EQ(QFileInfo(test.path("state/vexotodo")).permissions() & permissionBits, folderOnly);
    // A second copy replaces the first, keeps the mode and leaves no temporary file.
    document.documentElement().requireChild("Title").setText("Renamed");
    store.write(list, document);
    EXPECT_EQ(listBytesInCopy(list), document.serialize());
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

// Times tell only whether the list was written since: a sync tool, a backup or `touch` writes
// a list without the changes, so a copy is pending until the list holds its very bytes.
TEST_F(RecoveryStoreTest, ACopyIsPendingUntilItsListHoldsExactlyWhatItHolds) {
    const QString list = test.path("list.xml");
    const xml::Document document = listWith(list, "x");
    store.write(list, document);
    const QString copy = store.copyPathFor(list);
    touch(list, -60);
    const std::optional<RecoveryCopy> pending = store.pendingCopyFor(list);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->path, copy);
    EXPECT_EQ(pending->listPath, list);
    EXPECT_EQ(pending->written, QFileInfo(copy).lastModified());
    EXPECT_FALSE(pending->listWrittenSince);
    // Touched or written by another program after the copy: still offered, with that said.
    touch(list, +60);
    ASSERT_TRUE(store.pendingCopyFor(list));
    EXPECT_TRUE(store.pendingCopyFor(list)->listWrittenSince);
    ASSERT_EQ(store.pendingCopies().size(), 1u);
    QFile::remove(list);
    EXPECT_TRUE(store.pendingCopyFor(list));
    EXPECT_FALSE(store.pendingCopyFor(test.path("other.xml")));
    // The list saved with these very changes: the copy has nothing to offer and goes.
    writeFile(list, listBytesInCopy(list));
    touch(list, +60);
    EXPECT_FALSE(store.pendingCopyFor(list));
    EXPECT_FALSE(QFile::exists(copy));
}

// The base is the list file's bytes as the window read them: copied beside the copy once per
// version, never while the file is another version, and trusted only while it is that version.
TEST_F(RecoveryStoreTest, TheBaseIsKeptOncePerVersionAndReadOnlyWhileItIsThatVersion) {
    const QString list = test.path("list.xml");
    const xml::Document document = listWith(list, "as read");
    const QByteArray bytes = readFile(list);
    const CopyBase base{list, *fileIdentityOf(list), QCryptographicHash::hash(bytes, versionDigestAlgorithm)};
    const QString owner = RecoveryStore::newOwner();
    store.write(list, document, owner, base);
    const QString copy = store.copyPathFor(list, owner);
    const QString baseFile = copy.chopped(QString(".recovery.xml").size()) + ".base.xml";
    EXPECT_EQ(readFile(baseFile), "VexoTODO recovery base\n" + base.digest.toHex() + "\n" + bytes);
    EXPECT_EQ(QFileInfo(baseFile).permissions() & permissionBits, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(readFile(copy).startsWith("VexoTODO recovery copy\n" + QUrl::toPercentEncoding(list, "/") +
                                          " " + base.digest.toHex() + "\n"));
    // The next copies of the same version leave the base as it is.
    const auto inode = [&] { return fileIdentityOf(baseFile)->inode; };
    const quint64 first = inode();
    document.documentElement().requireChild("Title").setText("typed");
    store.write(list, document, owner, base);
    EXPECT_EQ(inode(), first);
    touch(list, -60);
    RecoveryCopy pending = *store.pendingCopyFor(list);
    EXPECT_EQ(pending.baseDigest, base.digest);
    ASSERT_TRUE(store.readBase(pending));
    EXPECT_EQ(store.readBase(pending)->serialize(), parseXml(bytes).serialize());

    // A base that is not that version any more, on disk or in the state folder, is none.
    const struct {
        const char* what;
        std::function<void()> damage;
    } cases[] = {
        {"the base damaged", [&] { writeFile(baseFile, readFile(baseFile).replace("as read", "as Read")); }},
        {"the base gone", [&] { QFile::remove(baseFile); }},
        {"an older copy without a base", [&] { pending.baseDigest.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store.write(list, document, owner, base);
        touch(list, -60);
        pending = *store.pendingCopyFor(list);
        c.damage();
        EXPECT_FALSE(store.readBase(pending));
    }
    // The list file changed before the copy was written: the copy names no base, and none stays.
    store.write(list, document, owner, base);
    writeFile(list, listXml(shownTasks(2)));
    store.write(list, document, owner, base);
    EXPECT_FALSE(QFile::exists(baseFile));
    touch(list, -60);
    EXPECT_TRUE(store.pendingCopyFor(list)->baseDigest.isEmpty());
}

// A base goes with its copy, however the copy goes; one left without its copy (a crash between
// the two writes) goes at the next look once its window is gone.
TEST_F(RecoveryStoreTest, TheBaseGoesWithItsCopy) {
    const QString list = test.path("list.xml");
    const QString owner = RecoveryStore::newOwner();
    const QString restoring = RecoveryStore::newOwner();
    const auto writeWithBase = [&] {
        const xml::Document document = listWith(list, "x");
        const CopyBase base{list, *fileIdentityOf(list),
                            QCryptographicHash::hash(readFile(list), versionDigestAlgorithm)};
        store.write(list, document, owner, base);
        touch(list, -60);
        return *store.pendingCopyFor(list);
    };
    const struct {
        const char* what;
        std::function<void(const RecoveryCopy&)> removal;
    } cases[] = {
        {"saved", [&](const RecoveryCopy&) { store.remove(list, owner); }},
        {"declined", [&](const RecoveryCopy& copy) { store.removeCopy(copy); }},
        {"restored, then saved",
         [&](const RecoveryCopy& copy) {
             store.adopt(copy, restoring);
             store.remove(list, restoring);
         }},
        {"unreadable",
         [&](const RecoveryCopy& copy) {
             writeFile(copy.path, "damaged");
             EXPECT_THROW(store.read(copy), UnreadableCopy);
             QFile::remove(copy.path + ".unreadable");
         }},
        {"its copy gone",
         [&](const RecoveryCopy& copy) {
             QFile::remove(copy.path);
             store.pendingCopies();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.removal(writeWithBase());
        EXPECT_EQ(recoveryFiles(), QStringList{}) << recoveryFiles().join(", ").toStdString();
    }
}

// Two windows starting at the same instant, each with its own store on the folder: the one that
// finds a gone window's copy claims it until its question is answered, so that the other never
// offers it too; then the other finds what the answer left. Opening one list claims only its
// own copy.
TEST_F(RecoveryStoreTest, APendingCopyIsClaimedUntilItsQuestionIsAnswered) {
    const QString list = test.path("list.xml"), other = test.path("other.xml");
    const QString gone = RecoveryStore::newOwner(), otherGone = RecoveryStore::newOwner();
    const QString restoring = RecoveryStore::newOwner();
    RecoveryStore secondWindow{test.path("state")};
    const std::unique_ptr<QFile> restoringWindow = store.claimOwner(restoring);
    store.write(other, listWith(other, "other typed"), otherGone);
    touch(other, -60);
    const struct {
        const char* what;
        std::function<void(const RecoveryCopy&)> answer;
        bool offeredAgain;
    } cases[] = {
        {"declined", [&](const RecoveryCopy& copy) { store.removeCopy(copy); }, false},
        {"restored", [&](const RecoveryCopy& copy) { store.adopt(copy, restoring); }, false},
        {"left for the next start", [](const RecoveryCopy&) {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store.write(list, listWith(list, "typed"), gone);
        touch(list, -60);
        std::optional<RecoveryCopy> claimed = store.pendingCopyFor(list);
        ASSERT_TRUE(claimed);
        EXPECT_FALSE(secondWindow.pendingCopyFor(list));
        ASSERT_EQ(secondWindow.pendingCopies().size(), 1u);
        EXPECT_EQ(secondWindow.pendingCopies().at(0).listPath, other);
        // The store's own claim hides the copy from no one of its own.
        ASSERT_EQ(store.pendingCopies().size(), 2u);

        c.answer(*claimed);
        EXPECT_FALSE(secondWindow.pendingCopyFor(list));
        claimed.reset();
        const std::optional<RecoveryCopy> left = secondWindow.pendingCopyFor(list);
        EXPECT_EQ(left.has_value(), c.offeredAgain);
        EXPECT_EQ(recoveryFiles().contains(gone + ".lock"), c.offeredAgain);
        if (left) {
            EXPECT_TRUE(secondWindow.read(*left).serialize().contains("typed"));
            // Claimed by the second window now, and by no one once it answered.
            EXPECT_FALSE(store.pendingCopyFor(list));
            secondWindow.removeCopy(*left);
        }
    }
    store.remove(list, restoring);
    QStringList expected{QFileInfo(store.copyPathFor(other, otherGone)).fileName(), otherGone + ".lock",
                         restoring + ".lock"};
    QStringList files = recoveryFiles();
    expected.sort();
    files.sort();
    EXPECT_EQ(files, expected);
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
    // Left by a crash during a write, or put there by hand.
    writeFile(store.folder() + "/.tmp-0123456789abcdef", "partial");
    writeFile(store.folder() + "/notes.txt", "mine");
    // Named as a copy but naming no list: a damaged copy, listed for its report.
    const QString damaged = store.folder() + "/relative.recovery.xml";
    writeFile(damaged, "?");
    touch(damaged, -60);
    const std::vector<RecoveryCopy> copies = store.pendingCopies();
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies.at(0).listPath, newer);
    EXPECT_EQ(copies.at(1).listPath, older);
    EXPECT_EQ(copies.at(2).path, damaged);
    EXPECT_EQ(copies.at(2).listPath, "");
    EXPECT_TRUE(RecoveryStore(test.path("nothing here")).pendingCopies().empty());
}

TEST_F(RecoveryStoreTest, ACopyReadsBackAsTheListAndAnUnreadableOneIsNamedAndKept) {
    const QString list = test.path("list.xml");
    store.write(list, listWith(list, "typed"));
    QFile::remove(list);
    const xml::Document read = store.read(*store.pendingCopyFor(list));
    EXPECT_TRUE(read.serialize().contains("typed"));

    // Set aside, never deleted: neither the next copy of the list nor a second broken one replaces
    // it. Broken in the list's bytes, the parser says where; broken before, the copy names no list.
    const struct {
        QByteArray bytes;
        QString reason;
        QString keptAs;
    } cases[] = {
        {headerFor(list) + "<VexoTaskList><TASKS>cut off", "line 1", store.copyPathFor(list) + ".unreadable"},
        {"<VexoTaskList><TASKS>cut off", "it does not begin with the path of its list.",
         store.copyPathFor(list) + ".unreadable2"},
    };
    for (const auto& c : cases) {
        writeFile(store.copyPathFor(list), c.bytes);
        const RecoveryCopy broken = *store.pendingCopyFor(list);
        try {
            store.read(broken);
            ADD_FAILURE() << "an unreadable copy was read";
        } catch (const xml::XmlError& error) {
            const QString text = error.description();
            EXPECT_TRUE(text.startsWith("The recovery copy of " + list + " cannot be read: "))
                << text.toStdString();
            EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
            EXPECT_TRUE(text.endsWith("\nIt is kept as " + c.keptAs + ".")) << text.toStdString();
        }
        EXPECT_EQ(readFile(c.keptAs), c.bytes);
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
        const QByteArray copy = listBytesInCopy(list);
        EXPECT_TRUE(copy.startsWith("<?xml version=\"1.0\" encoding=\"" + QByteArray(written) + "\"?>"))
            << declared << ": " << copy.left(60).toStdString();
        touch(store.copyPathFor(list), 60);
        const xml::Document restored = store.read(*store.pendingCopyFor(list));
        EXPECT_EQ(restored.requireChild("VexoTaskList").requireChild("Title").text(), title) << declared;
    }
}

// A link planted where a copy goes is never followed: the copy replaces the link itself, a link
// is never taken for a copy, and removing the copy removes the link, not what it points to.
TEST_F(RecoveryStoreTest, ALinkAtACopysPathIsReplacedNeverFollowed) {
    const QString list = test.path("list.xml"), other = test.path("other.xml");
    const xml::Document document = listWith(list, "typed");
    store.write(other, listWith(other, "keeps the folder"));
    touch(other, -60);
    // The target looks like a copy of the list, so that reading through the link would offer it.
    const QString target = writeFile(test.path("bashrc"), headerFor(list) + document.serialize());
    const QByteArray targetBytes = readFile(target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const QString copy = store.copyPathFor(list);
    touch(list, -60);
    ASSERT_TRUE(QFile::link(target, copy));

    EXPECT_FALSE(store.pendingCopyFor(list));
    ASSERT_EQ(store.pendingCopies().size(), 1u);
    EXPECT_EQ(store.pendingCopies().at(0).listPath, other);
    store.remove(list);
    EXPECT_FALSE(QFileInfo(copy).isSymLink());
    EXPECT_EQ(readFile(target), targetBytes);

    ASSERT_TRUE(QFile::link(target, copy));
    document.documentElement().requireChild("Title").setText("Written over the link");
    store.write(list, document);
    EXPECT_FALSE(QFileInfo(copy).isSymLink());
    EXPECT_EQ(listBytesInCopy(list), document.serialize());
    EXPECT_EQ(readFile(target), targetBytes);
    EXPECT_EQ(QFileInfo(target).permissions() & permissionBits,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
}

// Whoever else can write into the folders could plant links or copies there: such a folder, or
// one that is a link itself, is refused for writing, reading and removing alike.
TEST_F(RecoveryStoreTest, AFolderOthersCouldWriteToOrThatIsALinkIsRefused) {
    const QString list = test.path("list.xml");
    const xml::Document document = listWith(list, "typed");
    QDir(test.dir()).mkdir("elsewhere");
    const QString elsewhere = test.path("elsewhere");
    // Each spoils the folder; false when this process cannot (then the case is passed over).
    const auto chmodFolder = [](mode_t mode) {
        return [mode](const QString& folder) { return ::chmod(QFile::encodeName(folder), mode) == 0; };
    };
    const struct {
        const char* name;
        const char* folder;
        std::function<bool(const QString&)> spoil;
        const char* reason;
    } cases[] = {
        {"world-writable", "vexotodo/recovery", chmodFolder(0777), "others may write to it"},
        {"group-writable", "vexotodo/recovery", chmodFolder(0770), "others may write to it"},
        {"writable by others above", "vexotodo", chmodFolder(0703), "others may write to it"},
        {"a link", "vexotodo/recovery",
         [&](const QString& folder) {
             return QDir(folder).removeRecursively() && QFile::link(elsewhere, folder);
         },
         "it is a symbolic link"},
        {"someone else's", "vexotodo",
         [](const QString& folder) {
             return ::chown(QFile::encodeName(folder), ::geteuid() + 1, static_cast<gid_t>(-1)) == 0;
         },
         "it belongs to another user"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString stateHome = test.path(QStringLiteral("state%1").arg(++n));
        const RecoveryStore spoilt(stateHome);
        spoilt.write(list, document);
        const QString folder = stateHome + "/" + c.folder;
        if (!c.spoil(folder)) {
            // Giving a folder away takes root.
            EXPECT_NE(::geteuid(), 0u);
            continue;
        }
        const QString expected =
            "The folder " + folder + " is refused: " + c.reason + ". No recovery copies are kept there.";
        for (const auto& [what, step] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
                 {"write", [&] { spoilt.write(list, document); }},
                 {"pendingCopies", [&] { spoilt.pendingCopies(); }},
                 {"pendingCopyFor", [&] { spoilt.pendingCopyFor(list); }},
                 {"remove", [&] { spoilt.remove(list); }}}) {
            try {
                step();
                ADD_FAILURE() << what << " went ahead";
            } catch (const FolderRefused& refused) {
                EXPECT_EQ(refused.description(), expected) << what;
            }
        }
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
        ::chmod(QFile::encodeName(folder), 0700);
    }
}

// NAME_MAX is 255 bytes: a copy's name spells its list's path while it fits, and is the path's
// hash beyond; either way the copy names its list inside and is found, offered, read and removed.
TEST_F(RecoveryStoreTest, AListPathTooLongForAFileNameGetsACopyNamedByItsHash) {
    const QString suffix = ".recovery.xml";
    const int spelt = QString(test.dir()).replace("/", "%2F").size() + 3;
    QString deep = test.dir();
    while (deep.size() < 600) {
        deep += "/" + QString(200, u'd');
    }
    ASSERT_TRUE(QDir().mkpath(deep));
    const struct {
        QString list;
        bool hashed;
    } cases[] = {
        {test.path(QString(255 - spelt - suffix.size(), u'a')), false},
        {test.path(QString(256 - spelt - suffix.size(), u'b')), true},
        {deep + "/" + QString(831 - deep.size() - 1, u'c'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list.size());
        const xml::Document document = listWith(c.list, "typed");
        store.write(c.list, document);
        const QString copy = store.copyPathFor(c.list);
        const QString name = QFileInfo(copy).fileName();
        EXPECT_EQ(QFileInfo(copy).path(), store.folder());
        EXPECT_LE(QFile::encodeName(name).size(), 255);
        EXPECT_EQ(name.size() == 64 + suffix.size() && !name.contains("%2F"), c.hashed) << name.toStdString();
        EXPECT_EQ(listBytesInCopy(c.list), document.serialize());
        touch(c.list, -60);
        const std::optional<RecoveryCopy> pending = store.pendingCopyFor(c.list);
        ASSERT_TRUE(pending);
        EXPECT_EQ(pending->listPath, c.list);
        ASSERT_EQ(store.pendingCopies().size(), 1u);
        EXPECT_EQ(store.pendingCopies().at(0).listPath, c.list);
        EXPECT_TRUE(store.read(*pending).serialize().contains("typed"));
        store.remove(c.list);
        EXPECT_FALSE(QFile::exists(copy));
    }
}

TEST_F(RecoveryStoreTest, TheQuestionNamesTheListAndWhenTheCopyWasWritten) {
    RecoveryCopy copy;
    copy.path = "/state/copy";
    copy.listPath = "/home/anna/list.xml";
    copy.written = QDateTime(QDate(2026, 12, 22), QTime(7, 5, 30));
    EXPECT_EQ(restoreQuestion(copy, test.clock),
              "Unsaved changes of /home/anna/list.xml from 22.12.2026 07:05 were found. Restore them?");
}

} // namespace
