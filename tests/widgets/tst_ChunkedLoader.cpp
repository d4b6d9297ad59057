// The loader reads a list file piece by piece: no size cap, a file cut short anywhere fails as
// before, and the document is the one a parse of the whole file at once gives.
#include "export/ExportCommand.h"
#include "platform/XmlDocument.h"
#include "platform/XmlParser.h"
#include "support/TestDoubles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/resource.h>

using namespace vexo;

namespace {

// The loader hands the parser the first 4 bytes, then pieces of this size.
constexpr qsizetype pieceSize = 64 * 1024;
constexpr qsizetype oldSizeCap = 256LL * 1024 * 1024;

bool isWhitespaceOnly(const xmlChar* text) {
    for (const xmlChar* c = text; c != nullptr && *c != 0; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') {
            return false;
        }
    }
    return true;
}

// The loader as it was: the whole file parsed at once, then a walk over the tree that drops
// whitespace-only text between elements.
void dropLayoutWhitespace(xmlNodePtr parent) {
    bool betweenElements = false;
    for (xmlNodePtr child = parent->children; child != nullptr; child = child->next) {
        betweenElements = betweenElements || child->type == XML_ELEMENT_NODE;
    }
    for (xmlNodePtr child = parent->children; child != nullptr;) {
        xmlNodePtr next = child->next;
        if (child->type == XML_ELEMENT_NODE) {
            dropLayoutWhitespace(child);
        } else if (betweenElements && child->type == XML_TEXT_NODE && isWhitespaceOnly(child->content)) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
        child = next;
    }
}

using ReferenceDoc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

ReferenceDoc referenceParse(const QByteArray& bytes) {
    ReferenceDoc doc(xmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                     &xmlFreeDoc);
    if (doc) {
        dropLayoutWhitespace(reinterpret_cast<xmlNodePtr>(doc.get()));
    }
    return doc;
}

QByteArray serialized(xmlDocPtr doc) {
    xmlChar* buffer = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &buffer, &size,
                        doc->encoding == nullptr ? "UTF-8" : reinterpret_cast<const char*>(doc->encoding));
    QByteArray bytes(reinterpret_cast<const char*>(buffer), size);
    xmlFree(buffer);
    return bytes;
}

// Every node with its kind, name and own text, one line each: the bytes of a document could
// hide a text split into two nodes.
bool hasOwnText(int type) {
    return type == XML_TEXT_NODE || type == XML_CDATA_SECTION_NODE || type == XML_COMMENT_NODE ||
           type == XML_PI_NODE;
}

void describe(xmlNodePtr node, int depth, QByteArray& out) {
    for (; node != nullptr; node = node->next) {
        const bool known =
            node->type == XML_ELEMENT_NODE || node->type == XML_ENTITY_REF_NODE || hasOwnText(node->type);
        out += QByteArray(depth, ' ') + QByteArray::number(known ? node->type : 0) + ' ' +
               (node->name == nullptr ? "" : reinterpret_cast<const char*>(node->name));
        if (hasOwnText(node->type)) {
            out += " [" + QByteArray(reinterpret_cast<const char*>(node->content)) + ']';
        }
        out += '\n';
        if (node->type == XML_ELEMENT_NODE) {
            describe(node->children, depth + 1, out);
        }
    }
}

QByteArray describe(xmlDocPtr doc) {
    QByteArray out;
    describe(doc->children, 0, out);
    return out;
}

void describe(const xml::Node& first, int depth, QByteArray& out) {
    static const int types[] = {XML_ELEMENT_NODE,
                                XML_TEXT_NODE,
                                XML_CDATA_SECTION_NODE,
                                XML_COMMENT_NODE,
                                XML_PI_NODE,
                                XML_ENTITY_REF_NODE,
                                0};
    for (xml::Node node = first; node; node = node.nextSibling()) {
        const xml::NodeKind kind = node.kind();
        const int type = types[static_cast<int>(kind)];
        out += QByteArray(depth, ' ') + QByteArray::number(type) + ' ' + node.name().toUtf8();
        if (hasOwnText(type)) {
            out += " [" + node.text().toUtf8() + ']';
        }
        out += '\n';
        if (kind == xml::NodeKind::Element) {
            describe(node.firstChild(), depth + 1, out);
        }
    }
}

QByteArray describe(const xml::Document& document) {
    QByteArray out;
    describe(document.firstChild(), 0, out);
    return out;
}

// Loads the file with the program's loader and compares it with the whole-file parse.
void expectSameAsReference(const QString& path) {
    SCOPED_TRACE(path.toStdString());
    const QByteArray bytes = test::readFile(path);
    xml::Document document;
    const bool loaded = document.load(path);
    const ReferenceDoc reference = referenceParse(bytes);
    if (!loaded) {
        // Refused for what a task list never holds, or for what libxml2 reads differently in
        // pieces and at once: read at once with the same refusals, it fails as well.
        EXPECT_THROW(xmlFreeDoc(xml::parseListBytesAtOnce(bytes)), xml::XmlError)
            << document.lastError().toStdString();
        return;
    }
    ASSERT_TRUE(reference);
    EXPECT_EQ(document.serialize(), serialized(reference.get()));
    EXPECT_EQ(describe(document), describe(reference.get()));
}

// A list laid out over many pieces, indented, with every kind of content: texts, references,
// a CDATA section and a comment fall on the pieces' borders somewhere.
QByteArray indentedList(int tasks) {
    QByteArray list =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<VexoTaskList Version=\"V1.1\">\n"
        "  <Title>Big \xe9t\xe9 list</Title>\n  <CATEGORIES>\n"
        "    <CAT BG=\"255\" FG=\"0\" ID=\"id1\">Work &amp; more</CAT>\n  </CATEGORIES>\n  <TASKS>\n";
    for (int i = 0; i < tasks; ++i) {
        const QByteArray n = QByteArray::number(i);
        list += "    <TASK>\n      <Class>" + QByteArray(1, static_cast<char>('A' + i % 6)) +
                "</Class>\n      <CategoryID>id1</CategoryID>\n      <CDate>2008" + n +
                "</CDate>\n      <Description>task " + n + " &lt;/BR&gt;caf\xe9 &#8364; " +
                QByteArray(i % 97, 'x') + (i % 5 == 0 ? "<![CDATA[ <raw> ]]>" : "") +
                "</Description>\n      <!-- note " + n + " -->\n      <isVisible>" + (i % 7 ? "1" : "0") +
                "</isVisible>\n      <Description>   </Description>\n    </TASK>\n";
    }
    return list + "  </TASKS>\n</VexoTaskList>\n";
}

} // namespace

TEST(ChunkedLoader, GivesTheDocumentOfAWholeFileParse) {
    test::TestContext t;
    QStringList paths =
        test::filesIn(VEXO_SOURCE_DIR "/fuzz/corpus") + test::filesIn(VEXO_SOURCE_DIR "/fuzz/regressions");
    paths << QStringLiteral(VEXO_SOURCE_DIR "/examples/sample-list.xml");
    const QByteArray big = indentedList(3000);
    ASSERT_GT(big.size(), 8 * pieceSize);
    paths << test::writeFile(t.path("indented.xml"), big);
    // Layout, text, comments, a section and elements mixed in one element.
    paths << test::writeFile(t.path("mixed.xml"),
                             "<VexoTaskList> <Title> </Title> <Note> <!-- a -->odd <b/> <![CDATA[ ]]> <!-- b "
                             "--> <?pi x?> <c> <d/> </c> </Note> </VexoTaskList>");
    for (const QString& path : paths) {
        expectSameAsReference(path);
    }
}

TEST(ChunkedLoader, AListCutShortFailsWithTheLoadMessages) {
    test::TestContext t;
    const QByteArray whole = indentedList(1000);
    // In the middle of a piece, at a piece's end, inside the first piece.
    for (const qsizetype cut : {4 + 2 * pieceSize + 1000, 4 + 3 * pieceSize, qsizetype{300}}) {
        SCOPED_TRACE(cut);
        ASSERT_LT(cut, whole.size());
        const QByteArray bytes = whole.left(cut);
        const QString path = test::writeFile(t.path("cut.xml"), bytes);
        xml::Document document;
        EXPECT_FALSE(document.load(path));
        EXPECT_FALSE(document.hasChildNodes());
        EXPECT_TRUE(document.lastError().startsWith("Premature end of data in tag"))
            << document.lastError().toStdString();
        const int lastLine = static_cast<int>(bytes.count('\n')) + 1;
        EXPECT_TRUE(document.lastError().contains(QStringLiteral("(line %1, column").arg(lastLine)))
            << document.lastError().toStdString();

        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(
            ExportCommand::run({path, "--format", "text", "--output", t.path("out.txt")}, t.clock, out, err),
            ExportCommand::exitFailure);
        EXPECT_NE(err.str().find("XML-Read-Error: File " + path.toStdString() + " not found"),
                  std::string::npos)
            << err.str();
        EXPECT_NE(err.str().find("File-Format-Error: "), std::string::npos) << err.str();
    }
}

// The old loader refused files over 256 MiB. Layout whitespace inside each task makes a list
// that large quickly, and the loader drops it as each task ends, so the document stays small.
TEST(ChunkedLoader, AListLargerThanTheOldCapLoads) {
    test::TestContext t;
    const QString path = t.path("large.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<VexoTaskList><Title>large</Title><CATEGORIES/><TASKS>");
    const QByteArray layout(4 * 1024 * 1024, ' ');
    int tasks = 0;
    while (file.size() <= oldSizeCap) {
        const QByteArray n = QByteArray::number(++tasks);
        file.write("<TASK><Class>A</Class>" + layout + "<CategoryID>id0</CategoryID><CDate>" + n +
                   "</CDate><Description>task " + n + "</Description><isVisible>1</isVisible></TASK>\n");
    }
    file.write("</TASKS></VexoTaskList>");
    file.close();
    ASSERT_GT(QFileInfo(path).size(), oldSizeCap);

    xml::Document document;
    ASSERT_TRUE(document.load(path)) << document.lastError().toStdString();
    const std::vector<xml::Node> loaded =
        document.requireChild("VexoTaskList").requireChild("TASKS").childElements();
    ASSERT_EQ(static_cast<int>(loaded.size()), tasks);
    EXPECT_EQ(loaded.back().requireChild("Description").text(), QStringLiteral("task %1").arg(tasks));
    EXPECT_EQ(loaded.front().childNodes().length(), 5);
}

// Memory that runs out while a list is read ends the export with the load's messages and the
// reason, never with a crash, and the list file stays as it was. The program runs with too
// little address space for the list's document.
TEST(ChunkedLoader, AListThatDoesNotFitInMemoryFailsClearlyAndStaysAsItWas) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#endif
    test::TestContext t;
    QByteArray list = "<VexoTaskList><Title>big</Title><CATEGORIES/><TASKS>";
    for (int i = 0; i < 300000; ++i) {
        list += "<TASK><Class>A</Class><CategoryID>id0</CategoryID><CDate>2008</CDate>"
                "<Description>t</Description><isVisible>1</isVisible></TASK>";
    }
    list += "</TASKS></VexoTaskList>";
    const QString path = test::writeFile(t.path("big.xml"), list);

    QProcess process;
    process.setChildProcessModifier([] {
        const rlimit limit{256UL << 20, 256UL << 20};
        setrlimit(RLIMIT_AS, &limit);
    });
    process.start(VEXO_EXPORT_PROGRAM, {path, "--format", "ics", "--output", t.path("big.ics")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(process.exitCode(), ExportCommand::exitFailure) << err.toStdString();
    EXPECT_TRUE(err.contains("XML-Read-Error: File " + path + " not found\n" + notEnoughMemory))
        << err.toStdString();
    EXPECT_EQ(test::readFile(path), list);
    EXPECT_FALSE(QFileInfo::exists(t.path("big.ics")));
}

namespace {

// One character of each encoding that it cannot read, beside one that it can.
struct BadSequence {
    const char* encoding;
    QByteArray good;
    QByteArray bad;
    const char* reason;
};

const BadSequence badSequences[] = {
    {"windows-1252", "\xE9", "\x81", "input conversion failed"},
    {"Shift_JIS", "\x82\xA0", "\x82\x20", "input conversion failed"},
    {"EUC-JP", "\xA4\xA2", "\xA4\x20", "input conversion failed"},
    {"EUC-KR", "\xB0\xA1", "\xB0\x20", "input conversion failed"},
    {"Big5", "\xA4\x40", "\xA4\x20", "input conversion failed"},
    {"GB18030", "\xB0\xA1", "\x81\x20", "input conversion failed"},
    // Surrogate halves standing alone, high and low.
    {"UTF-16", QByteArray("\xE9\x00", 2), QByteArray("\x00\xD8", 2), "input conversion failed"},
    {"UTF-16", QByteArray("\xE9\x00", 2), QByteArray("\x00\xDC", 2), "Char 0xDC00 out of allowed range"},
};

bool isUtf16(const BadSequence& c) {
    return QByteArray(c.encoding) == "UTF-16";
}

int unit(const BadSequence& c) {
    return isUtf16(c) ? 2 : 1;
}

QByteArray encoded(const BadSequence& c, const QByteArray& ascii) {
    if (!isUtf16(c)) {
        return ascii;
    }
    const QString text = QString::fromLatin1(ascii);
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

struct EncodedList {
    QByteArray bytes;
    qsizetype badOffset = -1;
};

// A list in the encoding, one task a line from line 3 on, each with a character of the
// encoding; the task `badTask` holds the padding and then the bad sequence (none when -1).
EncodedList encodedList(const BadSequence& c, int tasks, int badTask, int padding = 0) {
    EncodedList list;
    list.bytes = isUtf16(c) ? QByteArray("\xFF\xFE") : QByteArray();
    list.bytes += encoded(c, "<?xml version=\"1.0\" encoding=\"" + QByteArray(c.encoding) +
                                 "\"?>\n<VexoTaskList><Title>t</Title><CATEGORIES/><TASKS>\n");
    for (int i = 0; i < tasks; ++i) {
        list.bytes += encoded(c, "<TASK><Class>A</Class><CategoryID>id0</CategoryID><CDate>2008</CDate>"
                                 "<Description>task " +
                                     QByteArray::number(i) + " ") +
                      c.good;
        if (i == badTask) {
            list.bytes += encoded(c, QByteArray(padding, 'x'));
            list.badOffset = list.bytes.size();
            list.bytes += c.bad;
        }
        list.bytes += encoded(c, " end</Description><isVisible>1</isVisible></TASK>\n");
    }
    list.bytes += encoded(c, "</TASKS></VexoTaskList>\n");
    return list;
}

// The same list with the bad sequence moved so that it starts `before` bytes before the end of
// the first whole piece: a sequence of two bytes one byte before the end is split between two
// pieces, a lone surrogate there waits for the next piece to be known as alone.
EncodedList badAtPieceBorder(const BadSequence& c, int before) {
    const qsizetype border = 4 + xml::defaultPieceSize;
    const EncodedList unpadded = encodedList(c, 1000, 100);
    return encodedList(c, 1000, 100, static_cast<int>((border - before - unpadded.badOffset) / unit(c)));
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

} // namespace

// libxml2 stops at a byte that the file's encoding cannot read without marking the document
// malformed: the tasks before it once opened as the whole list. Every piece's result counts,
// wherever the byte falls: early, split between two pieces, at the border, in tiny pieces.
TEST(ChunkedLoader, AByteTheEncodingCannotReadFailsTheLoadWithTheParsersReasonAndLine) {
    test::TestContext t;
    for (const BadSequence& c : badSequences) {
        SCOPED_TRACE(std::string(c.encoding) + " " + c.bad.toHex().toStdString());
        struct Reading {
            const char* where;
            EncodedList list;
            qsizetype pieceSize;
            int badLine;
        };
        const Reading readings[] = {
            {"in the first piece", encodedList(c, 1000, 14), xml::defaultPieceSize, 17},
            {"at the end of a piece", badAtPieceBorder(c, unit(c)), xml::defaultPieceSize, 103},
            {"just before the end of a piece", badAtPieceBorder(c, 2 * unit(c)), xml::defaultPieceSize, 103},
            {"in pieces of 1 byte", encodedList(c, 3, 1), 1, 4},
            {"in pieces of 2 bytes", encodedList(c, 3, 1), 2, 4},
            {"in pieces of 3 bytes", encodedList(c, 3, 1), 3, 4},
            {"in pieces of 7 bytes", encodedList(c, 3, 1), 7, 4},
        };
        for (const Reading& r : readings) {
            SCOPED_TRACE(r.where);
            const std::optional<QString> failure = failureInPieces(r.list.bytes, r.pieceSize);
            ASSERT_TRUE(failure.has_value());
            EXPECT_TRUE(failure->startsWith(c.reason)) << failure->toStdString();
            EXPECT_TRUE(failure->contains(QStringLiteral("(line %1, column ").arg(r.badLine)))
                << failure->toStdString();
        }

        const QString path = test::writeFile(t.path("bad.xml"), readings[0].list.bytes);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(
            ExportCommand::run({path, "--format", "text", "--output", t.path("out.txt")}, t.clock, out, err),
            ExportCommand::exitFailure);
        EXPECT_NE(err.str().find("XML-Read-Error: File " + path.toStdString() + " not found\n" + c.reason),
                  std::string::npos)
            << err.str();
        EXPECT_FALSE(QFileInfo::exists(t.path("out.txt")));
    }
}

// The same lists without the bad sequence read whole, in pieces of any size.
TEST(ChunkedLoader, AListInEachEncodingReadsAsAWholeParseInPiecesOfAnySize) {
    for (const BadSequence& c : badSequences) {
        SCOPED_TRACE(c.encoding);
        const QByteArray bytes = encodedList(c, 3, -1).bytes;
        const ReferenceDoc whole(xml::parseListBytesAtOnce(bytes), &xmlFreeDoc);
        EXPECT_EQ(describe(whole.get()).count("  1 TASK\n"), 3);
        for (const qsizetype pieceSize :
             {qsizetype{1}, qsizetype{2}, qsizetype{3}, qsizetype{5}, xml::defaultPieceSize}) {
            SCOPED_TRACE(pieceSize);
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            const ReferenceDoc inPieces(xml::parseListFile(buffer, pieceSize), &xmlFreeDoc);
            EXPECT_EQ(serialized(inPieces.get()), serialized(whole.get()));
            EXPECT_EQ(describe(inPieces.get()), describe(whole.get()));
        }
    }
}
