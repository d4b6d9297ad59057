#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFile;
struct _xmlNode;

namespace vexo::xml {

// Every failure of the document layer but its file's reading and writing (FileError).
class XmlError : public Error {
public:
    using Error::Error;
};

struct CanonicalForm;
struct DocumentData;
class Document;
class NodeList;

// A node without a share in its document, for read-only walks over many nodes: every copy of
// a Node updates its document's share count. Valid while a handle keeps the document alive
// and nothing changes the tree. Moving from a null view throws XmlError.
class NodeView {
public:
    NodeView() = default;
    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const NodeView&) const = default;

    NodeView firstChild() const;
    NodeView nextSibling() const;
    bool isElement() const;
    // A form of the node and its subtree that two nodes share exactly when their names,
    // attributes (in order) and contents are the same: for telling versions of a part of a
    // list apart. One walk; see CanonicalForm for what an element's form sets aside.
    void canonicalForm(CanonicalForm& form) const;
    // Tells nodes apart, for tables kept beside the document.
    const void* address() const { return node_; }

private:
    friend class Node;
    friend class ChildTextReader;
    friend class Document;
    explicit NodeView(_xmlNode* node) : node_(node) {}
    _xmlNode* node_ = nullptr;
};

// The parts of a node's canonical form (NodeView::canonicalForm). Of an element, the value of
// the attribute named asideAttribute (as UTF-8 text) and the form of its first child element
// named asideChild are set aside, and it tells whether it has a child element named
// markedChild; any of the names may be null. The buffers are reused from one node to the next.
struct CanonicalForm {
    const char* asideAttribute = nullptr;
    const char* asideChild = nullptr;
    const char* markedChild = nullptr;

    std::string rest;
    std::string attribute;
    std::string child;
    bool hasAttribute = false;
    bool hasChild = false;
    bool hasMarkedChild = false;
};

enum class NodeKind { Element, Text, CData, Comment, ProcessingInstruction, EntityReference, Other };

// A handle to one node. It shares ownership of its document, so it never dangles; a node
// taken out of the tree stays valid (detached) as long as any handle of its document lives.
// A default-constructed handle is null: every operation on it but isNull() throws XmlError.
class Node {
public:
    Node() = default;

    bool isNull() const { return node_ == nullptr; }
    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const Node& other) const { return node_ == other.node_; }
    NodeView view() const { return NodeView(node_); }

    NodeKind kind() const;
    bool isElement() const { return kind() == NodeKind::Element; }
    QString name() const;

    // The text content of the node and its descendants.
    QString text() const;
    // Replaces the content by one text node; an empty text leaves the element empty.
    // Characters that XML cannot hold (control characters but tab, line feed and carriage
    // return; U+FFFE, U+FFFF; lone surrogates) are dropped here, as by setAttribute: they
    // never reach the document, so a save never writes a list that cannot be read back.
    void setText(const QString& text) const;

    Node firstChild() const;
    Node nextSibling() const;
    Node parentNode() const;
    bool hasChildNodes() const;
    NodeList childNodes() const;

    // The first child element with that exact name, or a null node.
    Node selectSingleNode(const QString& name) const;
    // Like selectSingleNode, but a missing element is an XmlError naming it.
    Node requireChild(const QString& name) const;
    // All child elements with that name, in document order.
    std::vector<Node> selectNodes(const QString& name) const;
    std::vector<Node> childElements() const;

    Node appendChild(const Node& child) const;
    // Moves the node when it is already in the tree; a null reference appends.
    Node insertBefore(const Node& child, const Node& reference) const;
    Node removeChild(const Node& child) const;
    // Puts the children in a new order: order[k] is the position now of the child to stand at
    // position k, each position once. One relinking, for lists of any length. True when any
    // child moved; a wrong order throws XmlError and changes nothing.
    bool reorderChildren(const std::vector<int>& order) const;

    // A new attribute on an element that already has as many as a list may hold
    // (xml::maxAttributesPerElement) throws XmlError: the list would not load again.
    void setAttribute(const QString& name, const QString& value) const;
    // The attribute's value, or nothing when the element has no such attribute.
    std::optional<QString> attribute(const QString& name) const;
    // The same as its UTF-8 bytes, for walks over every task.
    std::optional<QByteArray> attributeUtf8(const QString& name) const;
    // Like attribute, but a missing attribute is an XmlError naming it.
    QString requireAttribute(const QString& name) const;

private:
    friend class Document;
    friend class NodeList;
    friend class ChildTextReader;
    Node(std::shared_ptr<DocumentData> doc, _xmlNode* node);
    _xmlNode* checked() const;
    Node wrap(_xmlNode* node) const;
    void adopt(const Node& child) const;

    std::shared_ptr<DocumentData> doc_;
    _xmlNode* node_ = nullptr;
};

// The live list of a node's children: item() and length() see every move at once.
// item() walks from the first child; loops over many children use firstChild/nextSibling.
class NodeList {
public:
    int length() const;
    Node item(int index) const;

private:
    friend class Node;
    explicit NodeList(Node parent) : parent_(std::move(parent)) {}
    Node parent_;
};

// Reads the texts of chosen children of one element after another, in one walk over each
// element's children and without copies: for loops over every task of a list that only read.
// A text is a view of UTF-8 bytes held by the document (or by the reader, when an element's
// content is more than one text node) and stays valid until the next read() or a change of
// the document. The element read must outlive its texts.
class ChildTextReader {
public:
    // The names of the child elements wanted; of children sharing a name, the first counts.
    ChildTextReader(std::initializer_list<const char*> names);

    void read(NodeView element);
    // Whether the element read has a child named names[i].
    bool has(std::size_t i) const { return found_.at(i) != nullptr; }
    // The text of the child named names[i]; a missing child is an XmlError naming it.
    QByteArrayView requireText(std::size_t i);
    // The child named names[i]; a null view when the element has none.
    NodeView child(std::size_t i) const { return NodeView(found_.at(i)); }
    // The value of the element's attribute of that name; empty when it has none.
    QByteArrayView attributeText(const char* name);

private:
    // The index of that name in names_, or names_.size() for a name not wanted.
    std::size_t indexOf(const unsigned char* name);

    std::vector<QByteArray> names_;
    std::vector<const unsigned char*> interned_;
    std::vector<_xmlNode*> found_;
    std::vector<QByteArray> copies_;
    QByteArray attributeCopy_;
    _xmlNode* element_ = nullptr;
};

// Opens a file for reading as load() does: a missing file, a folder or a file that cannot be
// opened throws FileError with the description that load() gives.
void openForReading(QFile& file);

// A handle to one XML document (shared: copies refer to the same document).
class Document {
public:
    // A new document without nodes.
    Document();

    // Reads and parses the file. False when it is missing, unreadable or not well-formed;
    // the document is then empty and lastError() tells why.
    bool load(const QString& path);
    QString lastError() const;
    // Parses a file's bytes; a failure throws XmlError and leaves the document empty.
    void loadXml(const QByteArray& bytes);
    // Parses the rest of a file opened by the caller, piece by piece, as load() does; a failure
    // throws XmlError (FileError when the file cannot be read) and leaves the document empty.
    void loadFrom(QIODevice& file);

    // The whole document, declaration included, in its declared encoding; characters the
    // encoding cannot hold become character references.
    QByteArray serialize() const;
    // The bytes a save writes: serialize() when they read back as this very document, else the
    // document in ISO-8859-1 when those do; otherwise the save fails.
    QByteArray committedBytes() const;
    // Writes committedBytes() atomically: an interrupted or failed save leaves the old file as
    // it was.
    void save(const QString& path) const;
    // Like save, for copies that are not the user's file: where the declared encoding is one
    // that the parser reads exactly as libxml2 writes it (UTF-8, UTF-16, ISO-8859-1, ASCII),
    // serialize() is written without reading it back, which costs as much as a load.
    void saveUnchecked(const QString& path) const;
    // Hands committedBytes() to write without a copy: for a save that does more than write them.
    void writeCommitted(const std::function<void(QByteArrayView bytes)>& write) const;
    // The bytes saveUnchecked writes, into a file that the caller opened and places itself;
    // throws FileError when a write fails.
    void writeUnchecked(QIODevice& target) const;

    Node createElement(const QString& name) const;
    // A copy of a node of another document and its subtree, not yet in the tree.
    Node importNode(const Node& node) const;
    // A processing instruction; one with the target "xml" becomes the declaration when inserted.
    Node createProcessingInstruction(const QString& target, const QString& data) const;

    Node documentElement() const;
    // A handle to a node of this document seen through a view.
    Node handle(NodeView view) const;
    Node selectSingleNode(const QString& name) const;
    Node requireChild(const QString& name) const;
    Node firstChild() const;
    bool hasChildNodes() const;
    Node appendChild(const Node& child) const;
    Node insertBefore(const Node& child, const Node& reference) const;

    QString encoding() const;
    bool operator==(const Document& other) const { return data_ == other.data_; }

private:
    Node asNode() const;
    std::shared_ptr<DocumentData> data_;
};

} // namespace vexo::xml
