/*
 * Checks the reading of a list in pieces against a parse of the same bytes at once. Each reading
 * ends as an owned libxml2 tree or as nothing, and the two must first agree on that. Two trees are
 * then turned into text, a serialisation followed by lines for the nodes, and the texts are
 * compared. The exception names the piece size, which is needed to repeat the case.
 */
#include "LoaderComparison.h"

#include "platform/XmlDocument.h"
#include "platform/XmlParser.h"

#include <QBuffer>
#include <libxml/tree.h>
#include <memory>
#include <new>
#include <optional>
#include <string>

namespace vexo::fuzz {

namespace {

using OwnedDoc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// The document, or nothing when the reading failed.
template <typename Read> std::optional<OwnedDoc> attempt(Read read) {
    try {
        // Ownership passes to the pointer here, so the tree is freed on every way out, also when a
        // mismatch is thrown.
        return OwnedDoc(read(), &xmlFreeDoc);
    } catch (const xml::XmlError&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        // Running out of memory counts as a failed reading, like a refused list.
        return std::nullopt;
    }
}

QByteArray text(const xmlChar* value) {
    // The dash tells a missing string from an empty one.
    return value == nullptr ? QByteArray("-") : QByteArray(reinterpret_cast<const char*>(value));
}

// Every node with its kind, name, namespace and own text, and every attribute with its value,
// one line each: two trees that serialise alike may still split a text differently.
void describe(xmlNodePtr node, int depth, QByteArray& out) {
    // Siblings are taken by the loop and children by recursion, so the stack grows with the
    // nesting, not with the number of tasks.
    for (; node != nullptr; node = node->next) {
        out += QByteArray(depth, ' ') + QByteArray::number(node->type) + ' ' + text(node->name) + ' ' +
               text(node->ns == nullptr ? nullptr : node->ns->prefix) + " [" + text(node->content) + "]\n";
        if (node->type != XML_ELEMENT_NODE) {
            continue;
        }
        for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
            // libxml2 returns a newly allocated copy, which has to be freed for each attribute.
            xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attribute));
            out += QByteArray(depth + 1, ' ') + '@' + text(attribute->name) + '=' + text(value) + '\n';
            xmlFree(value);
        }
        for (xmlNsPtr ns = node->nsDef; ns != nullptr; ns = ns->next) {
            out += QByteArray(depth + 1, ' ') + "xmlns:" + text(ns->prefix) + '=' + text(ns->href) + '\n';
        }
        describe(node->children, depth + 1, out);
    }
}

QByteArray described(xmlDocPtr doc) {
    xmlChar* bytes = nullptr;
    int size = 0;
    // The dump adds what the node lines leave out, such as the XML version.
    xmlDocDumpMemoryEnc(doc, &bytes, &size, "UTF-8");
    QByteArray out(reinterpret_cast<const char*>(bytes), size);
    xmlFree(bytes);
    describe(doc->children, 0, out);
    return out;
}

} // namespace

qsizetype tinyPieceSize(const QByteArray& bytes) {
    // Gives 1 to 8: an input of 16 bytes is read in pieces of 1, one of 23 in pieces of 8. It
    // depends on the input alone, so a finding repeats.
    return 1 + bytes.size() % 8;
}

void compareWithWholeParse(const QByteArray& bytes, qsizetype pieceSize) {
    const std::optional<OwnedDoc> inPieces = attempt([&] {
        QBuffer buffer;
        // Must come before open, as QBuffer ignores setData once it is open.
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        return xml::parseListFile(buffer, pieceSize);
    });
    const std::optional<OwnedDoc> whole = attempt([&] { return xml::parseListBytesAtOnce(bytes); });
    const std::string pieces = " in pieces of " + std::to_string(pieceSize) + " bytes";
    // Past this test both trees exist or neither does, so checking inPieces below is enough before
    // whole is used.
    if (inPieces.has_value() != whole.has_value()) {
        throw LoaderMismatch(inPieces ? "the reading" + pieces + " succeeded, the whole parse failed"
                                      : "the reading" + pieces + " failed, the whole parse succeeded");
    }
    if (inPieces && described(inPieces->get()) != described(whole->get())) {
        throw LoaderMismatch("the reading" + pieces + " gave another tree than the whole parse");
    }
}

} // namespace vexo::fuzz
