/*
 * Tests how the XML layer reads and writes task lists: the exact bytes of a new list, what
 * survives a round trip, which whitespace is kept, and how entities are treated. Round trips go
 * through real files in a temporary folder, while the parsing rules are checked on bytes in
 * memory. A refused document shows itself as an xml::XmlError.
 */
#include "document/TaskListDocument.h"
#include "platform/XmlDocument.h"
#include "support/TestDoubles.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vexo;
using vexo::test::readFile;
using vexo::test::writeFile;

namespace {

xml::Document parse(const QByteArray& bytes) {
    xml::Document document;
    document.loadXml(bytes);
    return document;
}

} // namespace

// Pins the form of the output: empty elements close themselves, and line ends stand only after the
// declaration and at the end.
TEST(XmlDocument, NewListHasExactStructureAndBytes) {
    test::TestContext t;
    const QString path = t.path("new.xml");
    createListFile(path, t.messages);
    EXPECT_EQ(readFile(path),
              QByteArray("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                         "<VexoTaskList Version=\"V1.1\"><Title>New Task List</Title><CATEGORIES/>"
                         "<TASKS/></VexoTaskList>\n"));
}

TEST(XmlDocument, UnknownElementsAndAttributesSurviveLoadAndSave) {
    test::TestContext t;
    // Already in the form that save() writes, without indentation, so the whole file can be
    // compared. The version, an attribute and two elements are ones the other lists here do not
    // have.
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
    // The file is iso-8859-1, so a character outside it becomes a decimal reference: the euro sign
    // U+20AC is 8364. The last letter is inside it and is written as the single byte E4.
    EXPECT_TRUE(readFile(path).contains("&#8364; &#26085;&#26412; \xE4"));
    xml::Document again;
    ASSERT_TRUE(again.load(path));
    EXPECT_EQ(again.requireChild("VexoTaskList").requireChild("Title").text(), u"€ 日本 ä"_qs);
}

TEST(XmlDocument, WhitespaceBetweenElementsIsDroppedButLeafValuesKeepIt) {
    xml::Document document = parse("<VexoTaskList>\n  <Title>  </Title>\n  <TASKS>\n"
                                   "    <TASK><Description>   </Description></TASK>\n  </TASKS>\n</VexoTaskList>");
    xml::Node root = document.requireChild("VexoTaskList");
    // Title and TASKS only; with the three stretches of whitespace around them kept as nodes it
    // would be 5.
    EXPECT_EQ(root.childNodes().length(), 2);
    EXPECT_EQ(root.requireChild("Title").text(), "  ");
    // Relies on the same rule: otherwise the first child would be the indentation before TASK.
    xml::Node task = root.requireChild("TASKS").firstChild();
    EXPECT_EQ(task.name(), "TASK");
    EXPECT_EQ(task.requireChild("Description").text(), "   ");
}

// Two outcomes pass: the document is refused, or it loads without the file's content. The file is
// recognised by "root:", the start of its entry for root.
TEST(XmlDocument, ExternalEntitiesAreNeverRead) {
    xml::Document document;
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

// Each level repeats the one below ten times, so lol1 stands for 10 copies of "lol" and lol9 for
// 10^9, about 3 GB of text. Loading has to fail instead of expanding it.
TEST(XmlDocument, BillionLaughsFailsToLoad) {
    QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    bomb += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    for (int i = 2; i <= 9; ++i) {
        // For i = 2 this defines lol2 as ten references to lol1.
        bomb += QStringLiteral("<!ENTITY lol%1 \"").arg(i).toUtf8();
        for (int j = 0; j < 10; ++j) {
            bomb += QStringLiteral("&lol%1;").arg(i - 1).toUtf8();
        }
        bomb += "\">";
    }
    bomb += "]><lolz>&lol9;</lolz>";
    xml::Document document;
    EXPECT_THROW(document.loadXml(bomb), xml::XmlError);
    // A failed load leaves the document empty, with no half-read tree.
    EXPECT_FALSE(document.hasChildNodes());
}
