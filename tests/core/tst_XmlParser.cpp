// Reading list files: every parser error is a failed load, a hostile file is refused at once,
// and a list the program saved reopens whatever its size.
#include "document/TaskListDocument.h"
#include "document/mdStringMask.h"
#include "platform/XmlDocument.h"
#include "platform/XmlParser.h"
#include "support/TestDoubles.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <libxml/tree.h>

using namespace vexo;
using vexo::test::writeFile;

namespace {

// The reason a load of these bytes fails, or nothing when they load.
std::optional<QString> loadFailure(const QByteArray& bytes) {
    xml::Document document;
    try {
        document.loadXml(bytes);
        return std::nullopt;
    } catch (const xml::XmlError& error) {
        EXPECT_FALSE(document.hasChildNodes());
        return error.description();
    }
}

struct FailureCase {
    const char* name;
    QByteArray bytes;
    const char* reason;
};

// Each load fails with its reason and the place in the file.
template <std::size_t n> void expectFailures(const FailureCase (&cases)[n]) {
    for (const FailureCase& c : cases) {
        const std::optional<QString> failure = loadFailure(c.bytes);
        ASSERT_TRUE(failure.has_value()) << c.name;
        EXPECT_TRUE(failure->contains(c.reason)) << c.name << ": " << failure->toStdString();
        EXPECT_TRUE(failure->contains("(line ")) << c.name << ": " << failure->toStdString();
    }
}

QByteArray elementWithAttributes(int count, const QByteArray& prefix = "a") {
    QByteArray tag = "<VexoTaskList";
    for (int i = 0; i < count; ++i) {
        tag += " " + prefix + QByteArray::number(i) + "=\"1\"";
    }
    return tag + "/>";
}

QByteArray nestedNamespaces(int perElement, int depth) {
    QByteArray open;
    QByteArray close;
    for (int level = 0; level < depth; ++level) {
        open += "<e";
        for (int i = 0; i < perElement; ++i) {
            const QByteArray n = QByteArray::number(level * perElement + i);
            open += " xmlns:p" + n + "=\"u" + n + "\"";
        }
        open += ">";
        close.prepend("</e>");
    }
    return open + "<p0:x/>" + close;
}

QByteArray declaredAttributes(int count, const QByteArray& defaultValue = "#IMPLIED") {
    QByteArray list = "<!DOCTYPE r [<!ATTLIST r";
    for (int i = 0; i < count; ++i) {
        list += " a" + QByteArray::number(i) + " CDATA " + defaultValue;
    }
    return list + ">]><r/>";
}

// An attribute declared with an enumeration of that many values.
QByteArray declaredValues(int count, const QByteArray& type = "") {
    QByteArray values;
    for (int i = 0; i < count; ++i) {
        values += (i == 0 ? "" : "|") + QByteArray("v") + QByteArray::number(i);
    }
    return "<!DOCTYPE r [<!ATTLIST r a " + type + "(" + values + ") #IMPLIED>]><r/>";
}

std::optional<QString> failureInPieces(const QByteArray& bytes, qsizetype pieceSize) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        xmlFreeDoc(xml::parseListFile(buffer, pieceSize));
        return std::nullopt;
    } catch (const xml::XmlError& error) {
        return error.description();
    }
}

QByteArray inUtf16(const QByteArray& utf8) {
    const QString text = QString::fromUtf8(utf8);
    return QByteArray("\xFF\xFE", 2) +
           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

} // namespace

TEST(XmlParser, EveryParserErrorIsAFailedLoadWithItsReasonAndPlace) {
    const FailureCase cases[] = {
        {"not well-formed", "<VexoTaskList><Title>x</VexoTaskList>", "Opening and ending tag mismatch"},
        // libxml2 reads such a document to its end and calls it well-formed.
        {"undeclared prefix", "<VexoTaskList>\n<p:Title/></VexoTaskList>", "Namespace prefix p"},
        {"empty", "", "Start tag expected"},
        {"truncated", "<VexoTaskList><Title>x", "Premature end of data in tag Title (line 1, column 22)"},
    };
    expectFailures(cases);
    EXPECT_TRUE(loadFailure("<VexoTaskList>\n<p:Title/></VexoTaskList>")->contains("(line 2, column"));
}

TEST(XmlParser, HostileListsAreRefusedAtOnceAndClearly) {
    const FailureCase cases[] = {
        {"internal entity", "<!DOCTYPE r [<!ENTITY e \"yy\">]><r>&e;&e;</r>", "declares the entity e;"},
        {"entity never used", "<!DOCTYPE r [<!ENTITY e \"yy\">]><r/>", "declares the entity e;"},
        {"external entity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>",
         "declares the entity x;"},
        {"parameter entity", "<!DOCTYPE r [<!ENTITY % p \"<!ELEMENT r ANY>\"> %p;]><r/>",
         "declares the entity p;"},
        {"attributes", elementWithAttributes(xml::maxAttributesPerElement + 1), "more than 1000 attributes"},
        {"200,000 attributes", elementWithAttributes(200000), "more than 1000 attributes (line 1, column 1)"},
        {"attributes in UTF-16", inUtf16(elementWithAttributes(5000)), "more than 1000 attributes"},
        {"namespace declarations", elementWithAttributes(1001, "xmlns:p"), "more than 1000 attributes"},
        {"namespaces in scope", nestedNamespaces(600, 2), "More than 1000 namespaces"},
        {"attribute declarations", declaredAttributes(1001), "More than 1000 attributes are declared"},
        {"namespace default", "<!DOCTYPE r [<!ATTLIST r xmlns:p CDATA \"u\">]><r/>",
         "declares a default value of xmlns:p;"},
        {"attribute defaults", declaredAttributes(1000, "\"v\""), "declares a default value of a0;"},
        {"end of the subset in an instruction", "<!DOCTYPE r [<?x ]>?>]><r/>",
         "A comment or instruction in the document type declaration holds a quote or ']>'"},
        {"'>' in an identifier", "<!DOCTYPE r PUBLIC \"-//a//b\" \"x>y\"><r/>",
         "The document type declaration names an identifier that holds '>'"},
        {"fixed value", "<!DOCTYPE r [<!ATTLIST r a CDATA #FIXED \"v\">]><r/>",
         "declares a default value of a;"},
        {"enumeration", declaredValues(1001), "An attribute declares more than 1000 values"},
        {"notations", declaredValues(1001, "NOTATION "), "An attribute declares more than 1000 values"},
        {"enumeration over many pieces", declaredValues(50000),
         "An attribute declares more than 1000 values (line 1, column 1)"},
    };
    expectFailures(cases);
}

TEST(XmlParser, ElementsWithinTheLimitsLoad) {
    EXPECT_EQ(loadFailure(elementWithAttributes(xml::maxAttributesPerElement)), std::nullopt);
    EXPECT_EQ(loadFailure(nestedNamespaces(500, 2)), std::nullopt);
    EXPECT_EQ(loadFailure(declaredAttributes(1000)), std::nullopt);
    EXPECT_EQ(loadFailure("<!DOCTYPE r SYSTEM \"r.dtd\"><r a=\"&lt;&#65;\">&amp;&#x42;</r>"), std::nullopt);
}

// The limits hold at every border between pieces: the parts of a start tag or a declaration
// read so far are counted as they arrive, and count as the whole does.
TEST(XmlParser, TheLimitsAreTheSameWhereverThePiecesEnd) {
    QByteArray alternatives;
    for (int i = 0; i < 1500; ++i) {
        alternatives += "|e" + QByteArray::number(i);
    }
    // Bars in a content model, a comment, an instruction and a quoted literal are no values.
    const QByteArray otherBars = "<!DOCTYPE r SYSTEM \"a|b\" [<!-- " + QByteArray(1500, '|') + " --><?pi " +
                                 QByteArray(1500, '|') + "?><!ELEMENT r (#PCDATA" + alternatives +
                                 ")*><!ATTLIST r t CDATA #IMPLIED>]><r/>";
    const QByteArray values = declaredValues(1000);
    const QByteArray attributes = elementWithAttributes(xml::maxAttributesPerElement);
    for (const qsizetype pieceSize : {qsizetype{1}, qsizetype{7}, qsizetype{4096}, xml::defaultPieceSize}) {
        SCOPED_TRACE(pieceSize);
        EXPECT_EQ(failureInPieces(attributes, pieceSize), std::nullopt);
        EXPECT_EQ(failureInPieces(values, pieceSize), std::nullopt);
        EXPECT_EQ(failureInPieces(otherBars, pieceSize), std::nullopt);
        const std::optional<QString> attributeFailure =
            failureInPieces(elementWithAttributes(xml::maxAttributesPerElement + 1), pieceSize);
        ASSERT_TRUE(attributeFailure.has_value());
        EXPECT_TRUE(attributeFailure->startsWith("An element has more than 1000 attributes"));
        const std::optional<QString> valueFailure = failureInPieces(declaredValues(1001), pieceSize);
        ASSERT_TRUE(valueFailure.has_value());
        EXPECT_TRUE(valueFailure->startsWith("An attribute declares more than 1000 values"));
        // libxml2 in pieces may take these for the end of the subset; refused however read.
        for (const QByteArray subset :
             {"<!DOCTYPE r [<?x ]>?>]><r/>", "<!DOCTYPE r [<!-- ] > -->]><r/>", "<!DOCTYPE r [<?x \"?>]><r/>",
              "<!DOCTYPE r SYSTEM \"a>bcdefgh\"><r/>"}) {
            EXPECT_TRUE(failureInPieces(subset, pieceSize).has_value()) << subset.toStdString();
        }
    }
}

// The program adds an identifier to a task that has none. On an element at the limit that
// attribute would be one more than any load takes, and every later save would fail; a default
// declared for it would count as well, so such declarations are refused on opening.
TEST(XmlParser, AnElementAtTheLimitTakesNoNewAttributeAndTheListStillSaves) {
    test::TestContext t;
    const QString path = t.path("list.xml");
    writeFile(path, elementWithAttributes(xml::maxAttributesPerElement));
    xml::Document document;
    ASSERT_TRUE(document.load(path)) << document.lastError().toStdString();
    const xml::Node root = document.requireChild("VexoTaskList");
    try {
        root.setAttribute("UID", "x");
        FAIL() << "a new attribute was added";
    } catch (const xml::XmlError& error) {
        EXPECT_EQ(error.description(), "The element VexoTaskList has 1000 attributes and cannot take UID.");
    }
    root.setAttribute("a7", "changed");
    document.save(path);
    xml::Document reopened;
    ASSERT_TRUE(reopened.load(path)) << reopened.lastError().toStdString();
    EXPECT_EQ(reopened.requireChild("VexoTaskList").attribute("a7"), "changed");
}

// A pasted description of more than 10 MB with line breaks (stored as "&lt;/BR&gt;") goes
// beyond libxml2's limit for one text; such a list once reopened with its first tasks only.
TEST(XmlParser, AListSavedWithAHugeDescriptionReopensWhole) {
    test::TestContext t;
    const QString path = t.path("huge.xml");
    xml::Document listDOM = createListFile(path, t.messages);
    for (int i = 0; i < 10; ++i) {
        createTaskElement(listDOM, t.clock);
    }
    const std::vector<xml::Node> tasks = tasksElement(listDOM).childElements();
    QString huge;
    for (int i = 0; i < 300000; ++i) {
        huge += QStringLiteral("line %1 of a long pasted text\r\n").arg(i, 6);
    }
    ASSERT_GT(huge.size(), 10'000'000);
    tasks[1].requireChild(tags::description).setText(mdStringMask::maskLineBreaks(huge));
    listDOM.requireChild(tags::root).requireChild(tags::title).setText(huge.left(10'500'000));
    listDOM.save(path);

    xml::Document reopened;
    ASSERT_TRUE(reopened.load(path)) << reopened.lastError().toStdString();
    const std::vector<xml::Node> again = tasksElement(reopened).childElements();
    ASSERT_EQ(again.size(), 10u);
    EXPECT_EQ(mdStringMask::unmaskLineBreaks(again[1].requireChild(tags::description).text()), huge);
    EXPECT_EQ(reopened.requireChild(tags::root).requireChild(tags::title).text(), huge.left(10'500'000));
    EXPECT_EQ(reopened.serialize(), listDOM.serialize());
}
