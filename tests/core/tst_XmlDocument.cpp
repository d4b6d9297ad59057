/*
 * Exercises XML list documents through real files: parsing, editing through node handles, saving,
 * loading again, and the failures met on the way. A typical test builds a document with parse or
 * createListFile, changes it, saves it, and compares the bytes on disk or the text of a second
 * document read from them. Tests of failing saves check both the error and that the old file is
 * unchanged. Where a folder is locked, its files have to be written before the lock. The flush
 * test shares a recorded list with a plain callback, and the memory test runs its save in a forked
 * child, which reports back through a pipe.
 */
#include "document/TaskListDocument.h"
#include "document/mdStringMask.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/XmlDocument.h"
#include "support/ReadOnlyFolder.h"
#include "support/TaskListFixture.h"
#include "support/TestDoubles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vexo;
using vexo::test::readFile;
using vexo::test::writeFile;

namespace {

// Bad bytes leave as the XmlError that loadXml throws, so a test with a broken literal stops
// instead of going on with an empty document.
xml::Document parse(const QByteArray& bytes) {
    xml::Document document;
    document.loadXml(bytes);
    return document;
}

} // namespace

TEST(XmlDocument, NewListHasExactStructureAndBytes) {
    test::TestContext t;
    const QString path = t.path("new.xml");
    createListFile(path, t.messages);
    // The comparison is byte for byte, so it also fixes the line break after the declaration, the
    // one at the end, and the short form of empty elements.
    EXPECT_EQ(readFile(path),
              QByteArray("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                         "<VexoTaskList Version=\"V1.1\"><Title>New Task List</Title><CATEGORIES/>"
                         "<TASKS/></VexoTaskList>\n"));
}

TEST(XmlDocument, UnknownElementsAndAttributesSurviveLoadAndSave) {
    test::TestContext t;
    // The text is already laid out as a save writes it: declaration on its own line, no whitespace
    // between elements, a line break at the end. Otherwise the output could not equal the input,
    // since whitespace between elements is dropped on load.
    const QByteArray original = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                                "<VexoTaskList Version=\"V9\" extra=\"x\"><Title>T</Title><CATEGORIES/>"
                                "<TASKS><TASK><Class>A</Class><Note a=\"1\">keep</Note></TASK></TASKS>"
                                "<Unknown/></VexoTaskList>\n";
    const QString path = writeFile(t.path("in.xml"), original);
    xml::Document document;
    ASSERT_TRUE(document.load(path));
    document.save(t.path("out.xml"));
    EXPECT_EQ(readFile(t.path("out.xml")), original);
}

TEST(XmlDocument, CharactersOutsideLatin1SurviveSaveAndLoad) {
    test::TestContext t;
    const QString path = t.path("list.xml");
    createListFile(path, t.messages);
    xml::Document document;
    ASSERT_TRUE(document.load(path));
    document.requireChild("VexoTaskList").requireChild("Title").setText(u"€ 日本 ä"_qs);
    document.save(path);
    // Characters beyond ISO-8859-1 are written as decimal references: U+20AC is 8364, U+65E5 is
    // 26085, U+672C is 26412. The ä exists in that encoding and stays the single byte E4.
    EXPECT_TRUE(readFile(path).contains("&#8364; &#26085;&#26412; \xE4"));
    xml::Document again;
    ASSERT_TRUE(again.load(path));
    EXPECT_EQ(again.requireChild("VexoTaskList").requireChild("Title").text(), u"€ 日本 ä"_qs);
}

TEST(XmlDocument, WhitespaceBetweenElementsIsDroppedButLeafValuesKeepIt) {
    xml::Document document =
        parse("<VexoTaskList>\n  <Title>  </Title>\n  <TASKS>\n"
              "    <TASK><Description>   </Description></TASK>\n  </TASKS>\n</VexoTaskList>");
    xml::Node root = document.requireChild("VexoTaskList");
    // Two children, Title and TASKS. Had the whitespace before, between and after them been kept
    // as text nodes, the length would be 5.
    EXPECT_EQ(root.childNodes().length(), 2);
    EXPECT_EQ(root.requireChild("Title").text(), "  ");
    // firstChild gives the TASK element because the line break and indentation in front of it were
    // dropped.
    xml::Node task = root.requireChild("TASKS").firstChild();
    EXPECT_EQ(task.name(), "TASK");
    EXPECT_EQ(task.requireChild("Description").text(), "   ");
}

TEST(XmlDocument, ExternalEntitiesAreNeverRead) {
    xml::Document document;
    // Refusing the document and loading it without the entity's content are both accepted. What
    // matters is that no content of the named file ends up in the text.
    bool loaded = true;
    try {
        document.loadXml("<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r><Title>&x;</Title></r>");
    } catch (const xml::XmlError&) {
        loaded = false;
    }
    if (loaded) {
        EXPECT_FALSE(document.requireChild("r").requireChild("Title").text().contains("root:"));
    }
}

TEST(XmlDocument, BillionLaughsFailsToLoad) {
    QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    bomb += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    // Every level repeats the one below ten times. lol1 stands for 10 copies of "lol" and lol9 for
    // 10^9 of them, about 3 GB of text from a very small input, so the load has to fail before
    // expanding it.
    for (int i = 2; i <= 9; ++i) {
        bomb += QStringLiteral("<!ENTITY lol%1 \"").arg(i).toUtf8();
        for (int j = 0; j < 10; ++j) {
            bomb += QStringLiteral("&lol%1;").arg(i - 1).toUtf8();
        }
        bomb += "\">";
    }
    bomb += "]><lolz>&lol9;</lolz>";
    xml::Document document;
    EXPECT_THROW(document.loadXml(bomb), xml::XmlError);
    // A failed load leaves no partial tree behind.
    EXPECT_FALSE(document.hasChildNodes());
}

TEST(XmlDocument, SaveIntoReadOnlyFolderReportsAndKeepsTheOldFile) {
    test::TestContext t;
    QDir(t.dir()).mkdir("locked");
    const QString path = t.path("locked/list.xml");
    const QByteArray original = "<?xml version=\"1.0\"?>\n<VexoTaskList><Title>old</Title></VexoTaskList>\n";
    // The file has to exist before the folder is locked, as the lock would stop this write too.
    writeFile(path, original);
    test::ReadOnlyFolder locked(t.path("locked"));
    // A process with root rights can write despite folder permissions. Without a working lock the
    // expectations below would prove nothing, so the test stops here.
    ASSERT_TRUE(locked.isEffective());

    xml::Document document;
    ASSERT_TRUE(document.load(path));
    document.requireChild("VexoTaskList").requireChild("Title").setText("new");
    EXPECT_THROW(document.save(path), FileError);
    EXPECT_EQ(readFile(path), original);

    // Where save throws, createListFile reports the failure as a message, so the expected answer
    // has to be set up before the call.
    t.messages.expect(MessageAnswer::Ok);
    createListFile(t.path("locked/other.xml"), t.messages);
    ASSERT_EQ(t.messages.shown().size(), 1u);
    EXPECT_TRUE(t.messages.shown()[0].text.startsWith("XML-Write-Error: "));
    EXPECT_EQ(t.messages.shown()[0].title, "Error");
    EXPECT_EQ(t.messages.shown()[0].icon, MessageIcon::Critical);
}

TEST(XmlDocument, SaveOverAFolderOrIntoAMissingFolderFails) {
    test::TestContext t;
    QDir(t.dir()).mkdir("folder");
    xml::Document document;
    document.appendChild(document.createElement("VexoTaskList"));
    // Both saves must fail with FileError, the error for the target path, and not with the
    // XmlError used for a document that would not read back.
    EXPECT_THROW(document.save(t.path("folder")), FileError);
    EXPECT_TRUE(QFileInfo(t.path("folder")).isDir());
    EXPECT_THROW(document.save(t.path("missing/list.xml")), FileError);
}

TEST(XmlDocument, LoadRefusesMissingFilesFoldersDevicesAndMalformedFiles) {
    test::TestContext t;
    QDir(t.dir()).mkdir("folder");
    writeFile(t.path("broken.xml"), "<VexoTaskList><Title>x</VexoTaskList>");
    // Unlike loadXml, load returns false and leaves its reason in lastError. /dev/zero has no end,
    // so reading it until the end would never finish; it has to be refused.
    for (const QString& path :
         {t.path("missing.xml"), t.path("folder"), QStringLiteral("/dev/zero"), t.path("broken.xml")}) {
        // A new document for each path, so that a reason left by an earlier failure cannot satisfy
        // the check.
        xml::Document document;
        EXPECT_FALSE(document.load(path)) << path.toStdString();
        EXPECT_FALSE(document.hasChildNodes());
        EXPECT_FALSE(document.lastError().isEmpty());
    }
    xml::Document document;
    document.load(t.path("broken.xml"));
    EXPECT_TRUE(document.lastError().contains("line 1")) << document.lastError().toStdString();
}

TEST(XmlDocument, InsertBeforeMovesANodeAndTheChildListIsLive) {
    xml::Document document = parse("<TASKS><a/><b/><c/></TASKS>");
    xml::Node tasks = document.requireChild("TASKS");
    const xml::NodeList children = tasks.childNodes();
    // Both arguments are looked up before the move: item 2 is c, item 0 is a. The children go from
    // a, b, c to c, a, b, and the length stays 3 because c is moved, not copied.
    tasks.insertBefore(children.item(2), children.item(0));
    EXPECT_EQ(children.item(0).name(), "c");
    EXPECT_EQ(children.item(1).name(), "a");
    EXPECT_EQ(children.length(), 3);

    // The list follows the tree, so item 1 is now a. Removing it leaves c, b; appending it again
    // gives c, b, a.
    xml::Node removed = tasks.removeChild(children.item(1));
    EXPECT_EQ(children.length(), 2);
    EXPECT_TRUE(removed.parentNode().isNull());
    EXPECT_EQ(removed.name(), "a");
    tasks.appendChild(removed);
    EXPECT_TRUE(document.serialize().contains("<TASKS><c/><b/><a/></TASKS>"));

    // An element placed inside itself would make the tree a cycle, so it is refused. Reading the
    // text of a null node also throws.
    EXPECT_THROW(tasks.insertBefore(tasks, xml::Node()), xml::XmlError);
    EXPECT_THROW(xml::Node().text(), xml::XmlError);
}

TEST(XmlDocument, DetachedNodesOutliveTheirDocumentHandle) {
    // Declared outside the block so that it is still there when the document handle is gone.
    // Reading its text afterwards works only if the node itself keeps the underlying data alive.
    xml::Node orphan;
    {
        xml::Document document = parse("<r><keep>text</keep></r>");
        orphan = document.requireChild("r").removeChild(document.requireChild("r").requireChild("keep"));
    }
    EXPECT_EQ(orphan.text(), "text");
}

TEST(XmlDocument, TextsAndAttributesAreStoredAsTheyStand) {
    xml::Document document = parse("<r><a>x</a></r>");
    xml::Node a = document.requireChild("r").requireChild("a");
    // setText takes characters, not markup. These nine characters come back unchanged from text(),
    // and the serialised form escapes the ampersand once more, giving &amp;amp;.
    a.setText("&amp; <b>");
    a.setAttribute("ID", "a&b\"c");
    EXPECT_EQ(a.text(), "&amp; <b>");
    EXPECT_EQ(a.attribute("ID"), std::optional<QString>("a&b\"c"));
    // A missing attribute gives nullopt, which keeps it distinct from one that is present with an
    // empty value.
    EXPECT_EQ(a.attribute("FG"), std::nullopt);
    EXPECT_TRUE(document.serialize().contains("<a ID=\"a&amp;b&quot;c\">&amp;amp; &lt;b&gt;</a>"));
    a.setText("");
    // An empty text removes the text node instead of leaving an empty one, so the element has no
    // children at all.
    EXPECT_FALSE(a.hasChildNodes());
    EXPECT_THROW(document.createElement("not a name"), xml::XmlError);
}

TEST(TaskListDocument, CreationStampsInBothForms) {
    // Month and day are joined to the year without padding: 2008, 2, 9 gives "200829". Different
    // dates can therefore share a stamp, as 1 November and 11 January both give "2008111".
    EXPECT_EQ(newTaskStamp(QDate(2008, 2, 9)), "200829");
    EXPECT_EQ(newTaskStamp(QDate(2008, 12, 31)), "20081231");
    EXPECT_EQ(newTaskStamp(QDate(2008, 11, 1)), "2008111");
    EXPECT_EQ(newTaskStamp(QDate(2008, 1, 11)), "2008111");
    // This form pads month, day and time to two digits and the number to at least four: 1 becomes
    // 0001, while 12345 keeps its five digits.
    EXPECT_EQ(buildStamp(QDate(2008, 2, 9), QTime(14, 5, 9), 1), "20080209140509_0001");
    EXPECT_EQ(buildStamp(QDate(2008, 2, 9), QTime(0, 0, 0), 12345), "20080209000000_12345");
}

TEST(TaskListDocument, NewTaskTemplate) {
    test::TestContext t;
    // A fixed date makes the CDate in the expected text, 20081231, independent of the day the test
    // runs.
    t.clock.date = QDate(2008, 12, 31);
    xml::Document document = createListFile(t.path("list.xml"), t.messages);
    createTaskElement(document, t.clock);
    EXPECT_TRUE(test::withoutIdentifiers(document.serialize())
                    .contains("<TASKS><TASK><Class>A</Class><CategoryID>id0</CategoryID><CDate>20081231</"
                              "CDate><Description/>"
                              "<isVisible>1</isVisible></TASK></TASKS>"));
}

TEST(StringMask, LineBreakCoding) {
    using namespace mdStringMask;
    struct Case {
        QString entry;
        QString stored;
    };
    // Just the pair CR LF is coded as the marker; a lone CR or LF passes through. Each row is
    // checked in both directions, so unmasking has to give back exactly what was entered.
    const Case cases[] = {
        {"one\r\ntwo", "one</BR>two"},
        {"\r\n\r\n", "</BR></BR>"},
        {"lone\rcr\nlf", "lone\rcr\nlf"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(maskLineBreaks(c.entry), c.stored);
        EXPECT_EQ(unmaskLineBreaks(c.stored), c.entry);
    }
    // The marker is matched with its case, so the lower-case form stays plain text.
    EXPECT_EQ(unmaskLineBreaks("lower </br> stays"), "lower </br> stays");
    // The result holds a backslash and the letter n, two characters, not a line break.
    EXPECT_EQ(escapeLineBreaks("first</BR>second"), "first\\nsecond");
    // A marker that the user typed cannot be told from a coded line break, so it comes back as CR
    // LF.
    EXPECT_EQ(unmaskLineBreaks("typed </BR> reads back"), "typed \r\n reads back");
}

TEST(TaskListDocument, ANewListThatCannotBeWrittenLeavesTheOldFile) {
    test::TestContext t;
    QDir(t.dir()).mkdir("locked");
    const QByteArray original = "<VexoTaskList><Title>kept</Title></VexoTaskList>";
    writeFile(t.path("locked/list.xml"), original);
    // The list the user picks is a link into a folder that cannot be written.
    ASSERT_TRUE(QFile::link(t.path("locked/list.xml"), t.path("list.xml")));
    test::ReadOnlyFolder locked(t.path("locked"));
    ASSERT_TRUE(locked.isEffective());
    t.messages.expect(MessageAnswer::Ok);
    createListFile(t.path("list.xml"), t.messages);
    ASSERT_EQ(t.messages.texts().size(), 1);
    EXPECT_TRUE(t.messages.texts().at(0).startsWith("XML-Write-Error: "));
    // The link itself stands in a folder that can be written. Code that replaced the link with a
    // new file would succeed there, and this check would catch it.
    EXPECT_TRUE(QFileInfo(t.path("list.xml")).isSymLink());
    EXPECT_EQ(readFile(t.path("list.xml")), original);
}

TEST(TaskListDocument, ANewListReplacesAnExistingFile) {
    test::TestContext t;
    // The old content is not XML, so the new list can be created only if the file is replaced
    // without having to load first.
    writeFile(t.path("list.xml"), "old content that is no list");
    createListFile(t.path("list.xml"), t.messages);
    EXPECT_TRUE(readFile(t.path("list.xml")).contains("<Title>New Task List</Title>"));
}

TEST(XmlDocument, CharactersXmlCannotHoldNeverReachTheDocument) {
    struct Case {
        QString typed;
        QString kept;
    };
    const QString lowHalf(QChar(0xDC00));
    // Each row pairs the typed text with what XML 1.0 lets a document hold. The explicit length 8
    // carries the null character into the string, where a plain literal would end at it. Lone
    // surrogate halves are dropped, leaving two spaces in "half  and x", while the complete pair
    // for U+1F600 is kept, as are tab, LF and CR.
    const Case cases[] = {
        {u"a\u0001b\u0008c\u000Bd\u000Ce\u000Ef\u001Fg"_qs, "abcdefg"},
        {QString::fromUtf16(u"cut\0here", 8), "cuthere"},
        {u"not\uFFFE a\uFFFF char"_qs, "not a char"},
        {"half " + lowHalf + " and " + QChar(0xD800) + "x", "half  and x"},
        {u"tab\tlf\ncr\r, \u00E4\u20AC\U0001F600 kept"_qs, u"tab\tlf\ncr\r, \u00E4\u20AC\U0001F600 kept"_qs},
    };
    test::TestContext t;
    const QString path = t.path("list.xml");
    for (const Case& c : cases) {
        xml::Document document = createListFile(path, t.messages);
        xml::Node title = document.requireChild("VexoTaskList").requireChild("Title");
        title.setText(c.typed);
        title.setAttribute("Note", c.typed);
        // The characters are dropped when the text is set, not when it is saved, so the document
        // in memory already agrees with the file written later.
        EXPECT_EQ(title.text(), c.kept);
        document.save(path);
        xml::Document reopened;
        ASSERT_TRUE(reopened.load(path)) << reopened.lastError().toStdString();
        const xml::Node again = reopened.requireChild("VexoTaskList").requireChild("Title");
        EXPECT_EQ(again.text(), c.kept);
        // A parser turns literal tabs and line breaks in an attribute value into spaces. The last
        // row therefore comes back whole only if the save writes them as character references.
        EXPECT_EQ(again.attribute("Note"), c.kept);
    }
}

// Lists declared in these encodings load, but libxml2 writes them so that they cannot be read
// back (UTF-7, ISO-2022-KR) or come back changed (ISO 646 for Britain turns '#' into a pound).
TEST(XmlDocument, ASaveFallsBackToLatin1WhereTheDeclaredEncodingWouldNotReadBack) {
    struct Case {
        const char* declared;
        const char* written;
    };
    const Case cases[] = {
        {"UTF-7", "iso-8859-1"}, {"ISO-2022-KR", "iso-8859-1"},    {"BS_4730", "iso-8859-1"},
        {"UTF-8", "UTF-8"},      {"windows-1252", "windows-1252"},
    };
    test::TestContext t;
    const QString path = t.path("list.xml");
    // The characters differ in what the encodings can hold: ä is in ISO-8859-1, the euro sign is
    // in windows-1252 but not there, and the two ideographs are in neither. The rest covers markup
    // characters and the '#' that BS_4730 changes.
    const QString title = u"\u00E4 \u20AC \u65E5\u672C <&> # x"_qs;
    for (const Case& c : cases) {
        writeFile(path, "<?xml version=\"1.0\" encoding=\"" + QByteArray(c.declared) +
                            "\"?><VexoTaskList><Title>x</Title></VexoTaskList>");
        xml::Document document;
        ASSERT_TRUE(document.load(path)) << c.declared;
        document.requireChild("VexoTaskList").requireChild("Title").setText(title);
        document.save(path);
        // The declaration has to name the encoding really used for the bytes, because the reload
        // below relies on it.
        EXPECT_TRUE(
            readFile(path).startsWith("<?xml version=\"1.0\" encoding=\"" + QByteArray(c.written) + "\"?>"))
            << c.declared << ": " << readFile(path).left(60).toStdString();
        xml::Document reopened;
        ASSERT_TRUE(reopened.load(path)) << c.declared << ": " << reopened.lastError().toStdString();
        EXPECT_EQ(reopened.requireChild("VexoTaskList").requireChild("Title").text(), title) << c.declared;
    }
}

// Where the encoding reads back exactly as it is written, an unchecked save writes the
// serialised bytes; elsewhere it is a save. Either way the bytes are those of a save.
TEST(XmlDocument, AnUncheckedSaveWritesWhatASaveWrites) {
    test::TestContext t;
    const QString path = t.path("copy.xml");
    // A parser turns a literal CR LF in text into a single LF, so the ending survives only when
    // the CR is written as a reference.
    const QString title = u"\u00E4 \u20AC \u65E5 <&> # x\r\n"_qs;
    for (const char* declared : {"UTF-8", "utf-8", "UTF-16", "ISO-8859-1", "iso-8859-1", "US-ASCII", "UTF-7",
                                 "BS_4730", "windows-1252"}) {
        xml::Document document = parse("<VexoTaskList><Title>x</Title></VexoTaskList>");
        // The parsed text has no declaration. It is added as an instruction named xml in front of
        // the root element, which lets every round name its own encoding.
        document.insertBefore(document.createProcessingInstruction("xml", "version=\"1.0\" encoding=\"" +
                                                                              QString(declared) + "\""),
                              document.firstChild());
        document.requireChild("VexoTaskList").requireChild("Title").setText(title);
        document.saveUnchecked(path);
        const QByteArray bytes = readFile(path);
        // The first check ties the file to the bytes the document reports as its own. The second
        // parses them, so an encoding that loses characters is noticed even when both agree.
        EXPECT_EQ(bytes, document.committedBytes()) << declared;
        EXPECT_EQ(parse(bytes).requireChild("VexoTaskList").requireChild("Title").text(), title) << declared;
    }
}

TEST(XmlDocument, ASaveThatWouldNotReadBackFailsAndKeepsTheOldFile) {
    test::TestContext t;
    const QString path = t.path("list.xml");
    xml::Document document = createListFile(path, t.messages);
    const QByteArray before = readFile(path);
    // An instruction whose data holds its own end cannot be written so that it reads back.
    document.requireChild("VexoTaskList").appendChild(document.createProcessingInstruction("note", "a?>b"));
    // Written out, the instruction is <?note a?>b?>. A reader ends it after the a and takes b?>
    // for text. The save has to notice this before it replaces the file, so the bytes read earlier
    // must still be there.
    try {
        document.save(path);
        FAIL() << "the save succeeded";
    } catch (const xml::XmlError& error) {
        EXPECT_TRUE(error.description().startsWith("The list would not read back as it stands: "))
            << error.description().toStdString();
    }
    EXPECT_EQ(readFile(path), before);
}

namespace {

// Paths in the order in which they were flushed. The callback is a plain function without
// captures, so it hands them to the test through this variable; clear it before recording.
std::vector<QString> flushed;

int recordFlush(int fd) {
    // The link under /proc gives the path of the descriptor at the moment of the flush, so a file
    // renamed later is recorded under its temporary name. Returning 0 reports success, though
    // nothing is flushed.
    flushed.push_back(QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget());
    return 0;
}

} // namespace

TEST(XmlDocument, ASaveThroughALinkFlushesTheFileAndTheFolderOfItsTarget) {
    test::TestContext t;
    QDir(t.dir()).mkpath("real");
    QDir(t.dir()).mkpath("links");
    const QString target = writeFile(t.path("real/list.xml"), "<VexoTaskList/>");
    ASSERT_TRUE(QFile::link(target, t.path("links/list.xml")));
    xml::Document document;
    ASSERT_TRUE(document.load(t.path("links/list.xml")));
    // Emptied after the setup, so the size checked below counts the flushes of this one save.
    flushed.clear();
    {
        const DiskFlushOverride recording(recordFlush);
        document.save(t.path("links/list.xml"));
    }
    // The order matters: the content is flushed before the rename, and the folder after it, so
    // that the new directory entry is on disk as well.
    ASSERT_EQ(flushed.size(), 2u);
    // The temporary file beside the target, before its rename.
    EXPECT_TRUE(flushed[0].startsWith(QFileInfo(t.path("real")).canonicalFilePath() + "/"))
        << flushed[0].toStdString();
    // The rename changes an entry in the target's folder, not in the one holding the link. Paths
    // from /proc have their links resolved, hence the comparison with the canonical path.
    EXPECT_EQ(flushed[1], QFileInfo(t.path("real")).canonicalFilePath());
    EXPECT_TRUE(QFileInfo(t.path("links/list.xml")).isSymLink());
}

namespace {

// A text node of the document holding `text`, not yet in the tree.
xml::Node looseText(const xml::Document& document, const QString& text) {
    // setText makes the text node inside a throwaway element, and removeChild hands it over
    // without a parent. The text must not be empty, since setText("") leaves no child to remove.
    const xml::Node holder = document.createElement("holder");
    holder.setText(text);
    return holder.removeChild(holder.firstChild());
}

// The list below declares iso-8859-1, which is also the encoding a save falls back to, so the
// failure is final and names it.
const QString readBackFailure =
    "The list would not read back as it stands: the encoding iso-8859-1 changes its text.";

} // namespace

// The save reads its bytes back while it compares them with the document, part by part: a
// change is found wherever it stands, first, between or after the elements, at any depth.
TEST(XmlDocument, ASaveFindsWhereverItsBytesWouldNotReadBackAsTheDocument) {
    // A comment opens r and an instruction closes d, so a node put first in r lands after the
    // comment and one put last in d lands after the instruction. The layout is that of a save,
    // which lets successful saves be compared byte for byte.
    const QByteArray list = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                            "<r><!--note--><a><b>1</b><b>2</b><b>3</b></a><c k=\"v\">3</c>"
                            "<d><e/><f>x</f><?keep this?></d></r>\n";
    enum class Place { First, Between, Last };
    // Puts the node into the parent at that place.
    const auto put = [](const xml::Node& parent, const xml::Node& node, Place place) {
        // Places are counted in elements, not nodes: index 0 is the first element and index 1 the
        // second. A parent with fewer than two elements would make at() throw for Between; a, d
        // and r have three, two and three.
        const std::vector<xml::Node> elements = parent.childElements();
        if (place == Place::Last) {
            parent.appendChild(node);
        } else {
            parent.insertBefore(node, elements.at(place == Place::First ? 0 : 1));
        }
    };
    struct Case {
        const char* what;
        const char* parent;
        // A function instead of a finished node, because every round parses a new document and the
        // node has to be created from that one.
        std::function<xml::Node(const xml::Document&)> node;
        bool readsBack;
    };
    // Whitespace alone between elements is dropped on load, so it cannot read back. One other
    // character is enough to keep the whole text, spaces included, as with " x ".
    const Case cases[] = {
        {"whitespace between elements", "a", [](auto& d) { return looseText(d, " \n "); }, false},
        {"whitespace between elements", "d", [](auto& d) { return looseText(d, "\t"); }, false},
        {"whitespace between elements", "r", [](auto& d) { return looseText(d, " "); }, false},
        {"text between elements", "a", [](auto& d) { return looseText(d, " x "); }, true},
        {"text between elements", "d", [](auto& d) { return looseText(d, "y"); }, true},
        {"an instruction holding its end", "a",
         [](auto& d) { return d.createProcessingInstruction("note", "a?>b"); }, false},
        {"an instruction holding its end", "d",
         [](auto& d) { return d.createProcessingInstruction("note", "?>"); }, false},
        {"an instruction", "r", [](auto& d) { return d.createProcessingInstruction("note", "a"); }, true},
    };
    test::TestContext t;
    const QString path = t.path("list.xml");
    for (const Case& c : cases) {
        for (const Place place : {Place::First, Place::Between, Place::Last}) {
            SCOPED_TRACE(std::string(c.what) + " in " + c.parent + " at place " +
                         std::to_string(static_cast<int>(place)));
            // Restores the starting content, as an earlier round may have saved over it.
            writeFile(path, list);
            const xml::Document document = parse(list);
            xml::Node parent = document.requireChild("r");
            if (QString(c.parent) != "r") {
                parent = parent.requireChild(c.parent);
            }
            put(parent, c.node(document), place);
            if (c.readsBack) {
                document.save(path);
                EXPECT_EQ(readFile(path), document.serialize());
                continue;
            }
            try {
                document.save(path);
                // ADD_FAILURE records the failure and goes on, so the remaining places are still
                // tried. FAIL would leave the test at this point.
                ADD_FAILURE() << "the save succeeded";
            } catch (const xml::XmlError& error) {
                EXPECT_EQ(error.description(), readBackFailure);
            }
            EXPECT_EQ(readFile(path), list);
        }
    }
}

// Texts that edits leave in pieces read back joined, and count as the same.
TEST(XmlDocument, ATextInPiecesReadsBackAsOneAndSaves) {
    test::TestContext t;
    const QString path = t.path("list.xml");
    const xml::Document document = parse("<r><a><b>1</b><b>2</b></a><f>x</f></r>");
    const xml::Node root = document.requireChild("r");
    const xml::Node f = root.requireChild("f");
    // Together with the x from the parsed text, f now holds three text nodes, x, y and zz, which
    // read back as the single text "xyzz".
    f.appendChild(looseText(document, "y"));
    f.appendChild(looseText(document, "zz"));
    const xml::Node a = root.requireChild("a");
    const xml::Node secondB = a.childElements().at(1);
    a.insertBefore(looseText(document, "p "), secondB);
    // On its own this piece would be whitespace between elements and be dropped. Next to its
    // neighbours it is part of "p  q", so the save has to judge the joined text, not the single
    // nodes.
    a.insertBefore(looseText(document, " "), secondB);
    a.insertBefore(looseText(document, "q"), secondB);
    document.save(path);
    const xml::Document reopened = parse(readFile(path));
    EXPECT_EQ(reopened.requireChild("r").requireChild("f").text(), "xyzz");
    // The three children are the first b, one joined text and the second b.
    EXPECT_EQ(reopened.requireChild("r").requireChild("a").childNodes().length(), 3);
    EXPECT_EQ(reopened.requireChild("r").requireChild("a").text(), "1p  q2");
}

// A change that the declared encoding makes to the last of many tasks is still found.
TEST(XmlDocument, AnEncodingThatChangesTheLastOfManyTasksFallsBackToLatin1) {
    test::TestContext t;
    const QString path = t.path("list.xml");
    QByteArray tasks;
    for (int i = 0; i < 500; ++i) {
        tasks += "<TASK><Description>task " + QByteArray::number(i) + "</Description></TASK>";
    }
    const xml::Document document = parse("<?xml version=\"1.0\" encoding=\"BS_4730\"?><VexoTaskList><TASKS>" +
                                         tasks + "</TASKS></VexoTaskList>");
    const std::vector<xml::Node> all =
        document.requireChild("VexoTaskList").requireChild("TASKS").childElements();
    // The other 499 descriptions hold letters, digits and a space, which this encoding leaves
    // alone. A comparison that stopped early would miss the '#' and keep BS_4730.
    all.back().requireChild("Description").setText("#1");
    document.save(path);
    EXPECT_TRUE(readFile(path).startsWith("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>"));
    xml::Document reopened;
    ASSERT_TRUE(reopened.load(path));
    EXPECT_EQ(reopened.requireChild("VexoTaskList").requireChild("TASKS").childElements().back().text(),
              "#1");
}

// ISO 646 for Britain writes '#' as the pound sign: a change that only an attribute's value
// shows is found, and the list is written in ISO-8859-1 instead.
TEST(XmlDocument, AnEncodingThatChangesOnlyAnAttributeValueFallsBackToLatin1) {
    test::TestContext t;
    const QString path = t.path("list.xml");
    const xml::Document document =
        parse("<?xml version=\"1.0\" encoding=\"BS_4730\"?><VexoTaskList><TASKS><TASK UID=\"a\">"
              "<Description>plain</Description></TASK></TASKS></VexoTaskList>");
    const xml::Node task = document.requireChild("VexoTaskList").requireChild("TASKS").firstChild();
    task.setAttribute("UID", "id#1");
    document.save(path);
    EXPECT_TRUE(readFile(path).startsWith("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>"))
        << readFile(path).toStdString();
    xml::Document reopened;
    ASSERT_TRUE(reopened.load(path));
    EXPECT_EQ(reopened.requireChild("VexoTaskList").requireChild("TASKS").firstChild().attribute("UID"),
              "id#1");
}

TEST(XmlDocument, ChildrenTakeANewOrderAndAWrongOneChangesNothing) {
    const xml::Document document = parse("<r><a/>t<b/><!--c--><d/></r>");
    const xml::Node root = document.requireChild("r");
    // The result tells whether anything moved, so the present order gives false.
    EXPECT_FALSE(root.reorderChildren({0, 1, 2, 3, 4}));
    // Entry i names the old index of the child that comes to stand at i. The old children are a,
    // t, b, the comment and d; 4, 2, 0, 3, 1 makes them d, b, a, the comment and t.
    EXPECT_TRUE(root.reorderChildren({4, 2, 0, 3, 1}));
    EXPECT_EQ(document.serialize().split('\n').at(1), "<r><d/><b/><a/><!--c-->t</r>");
    // Checks the sibling and parent links too, which the serialised text alone would not show.
    EXPECT_EQ(root.firstChild().nextSibling().parentNode(), root);
    // In turn: one index too few, one too many, 1 given twice with 2 missing, 5 out of range, and
    // a negative index. All must be refused before any child moves.
    const std::vector<int> wrong[] = {
        {0, 1, 2, 3}, {0, 1, 2, 3, 4, 5}, {0, 1, 1, 3, 4}, {0, 1, 2, 3, 5}, {-1, 1, 2, 3, 4}};
    for (const std::vector<int>& order : wrong) {
        EXPECT_THROW(root.reorderChildren(order), xml::XmlError);
        EXPECT_EQ(document.serialize().split('\n').at(1), "<r><d/><b/><a/><!--c-->t</r>");
    }
    // The last child is known, so appending still works.
    root.appendChild(document.createElement("e"));
    EXPECT_EQ(document.serialize().split('\n').at(1), "<r><d/><b/><a/><!--c-->t<e/></r>");
}

namespace {

// The process's address space now, in bytes.
rlim_t addressSpace() {
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:")) {
            // The line gives the size in kB after a label of seven characters; a value of 5000
            // yields 5,120,000 bytes.
            return static_cast<rlim_t>(line.mid(7).trimmed().split(' ').first().toLongLong()) * 1024;
        }
    }
    return 0;
}

} // namespace

// A list that was read can still be too big to write when memory is short: the save says so
// plainly and the list file stays as it was. The save runs in a child process whose address
// space ends a little above what the list already takes.
TEST(XmlDocument, ASaveThatRunsOutOfMemorySaysSoAndKeepsTheFile) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#endif
    test::TestContext t;
    QByteArray tasks;
    // Each task is 135 bytes long, so the list comes to about 13.5 MB, more than three times the 4
    // MiB that the child may still take.
    for (int i = 0; i < 100000; ++i) {
        tasks += "<TASK><Class>A</Class><CategoryID>id0</CategoryID><CDate>2008</CDate>"
                 "<Description>buy milk</Description><isVisible>1</isVisible></TASK>";
    }
    const QByteArray list =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<VexoTaskList><Title>big</Title>"
        "<CATEGORIES/><TASKS>" +
        tasks + "</TASKS></VexoTaskList>\n";
    const QString path = writeFile(t.path("big.xml"), list);
    const xml::Document document = parse(list);
    // Made before the fork so that both processes hold its ends; the child writes its outcome into
    // it.
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Measured in the child after the list was parsed, so the limit hits the save and not the
        // loading.
        const rlim_t room = addressSpace() + (4 << 20);
        const rlimit limit{room, room};
        setrlimit(RLIMIT_AS, &limit);
        QByteArray said = "saved";
        try {
            document.save(path);
        } catch (const Error& error) {
            // The three outcomes stay distinct: the plain message of an Error, a raw bad_alloc
            // that got through, or the initial "saved".
            said = error.what();
        } catch (const std::bad_alloc&) {
            said = "bad_alloc";
        }
        (void)!write(answer[1], said.constData(), static_cast<std::size_t>(said.size()));
        // Leaves without running destructors or exit handlers. A normal return would repeat the
        // parent's cleanup of the test context and carry on with the test run in the child.
        _exit(0);
    }
    // The parent's own write end must be closed, or the read loop below would never see the end of
    // the pipe.
    close(answer[1]);
    QByteArray said;
    char buffer[256];
    for (ssize_t n; (n = read(answer[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, n);
    }
    close(answer[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(QString::fromUtf8(said), notEnoughMemory);
    EXPECT_EQ(readFile(path), list);
    // The list is the sole file left, so the failed save has also removed any temporary file it
    // had begun.
    EXPECT_EQ(QDir(t.dir()).entryList(QDir::Files), QStringList{"big.xml"});
}
