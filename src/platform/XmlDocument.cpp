#include "platform/XmlDocument.h"

#include "platform/AtomicFile.h"
#include "platform/XmlParser.h"
#include "platform/XmlText.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <mutex>
#include <new>
#include <unordered_set>

namespace vexo::xml {

namespace {

xmlNodePtr existing(xmlNodePtr node) {
    if (node == nullptr) {
        throw XmlError(QStringLiteral("Object variable not set: the node does not exist."));
    }
    return node;
}

QString takeXml(xmlChar* text) {
    QString result = fromXml(text);
    xmlFree(text);
    return result;
}

// A list file must never make the parser read another file or reach the network.
xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

// Failures reach the caller as XmlError; libxml2's own printing to stderr would only repeat them.
void ignoreGenericError(void*, const char*, ...) {}

void initialiseLibxml() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
        xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
    });
}

bool isAncestorOrSelf(xmlNodePtr candidate, xmlNodePtr node) {
    for (xmlNodePtr n = node; n != nullptr; n = n->parent) {
        if (n == candidate) {
            return true;
        }
    }
    return false;
}

// Links without xmlAddChild, which would merge neighbouring text nodes and free the node.
void link(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr reference) {
    child->parent = parent;
    if (reference != nullptr) {
        child->next = reference;
        child->prev = reference->prev;
        if (reference->prev != nullptr) {
            reference->prev->next = child;
        } else {
            parent->children = child;
        }
        reference->prev = child;
        return;
    }
    child->next = nullptr;
    child->prev = parent->last;
    if (parent->last != nullptr) {
        parent->last->next = child;
    } else {
        parent->children = child;
    }
    parent->last = child;
}

bool isWritable(char16_t c) {
    return c >= 0x20 ? c < 0xFFFE : c == u'\t' || c == u'\n' || c == u'\r';
}

// The text without the characters that XML 1.0 cannot hold: the control characters but tab,
// line feed and carriage return, U+FFFE, U+FFFF and halves of surrogate pairs standing alone.
QString writableCharacters(const QString& text) {
    const auto clean = [&](qsizetype i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c)) {
            return i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode());
        }
        if (QChar::isLowSurrogate(c)) {
            return i > 0 && QChar::isHighSurrogate(text[i - 1].unicode());
        }
        return isWritable(c);
    };
    qsizetype i = 0;
    while (i < text.size() && clean(i)) {
        ++i;
    }
    if (i == text.size()) {
        return text;
    }
    QString kept = text.left(i);
    for (; i < text.size(); ++i) {
        if (clean(i)) {
            kept += text[i];
        }
    }
    return kept;
}

struct FreeXml {
    void operator()(xmlChar* buffer) const { xmlFree(buffer); }
};

// Whether libxml2 can write that encoding; then only memory that ran out stops a serialisation.
bool isKnown(const QString& encoding) {
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.toUtf8().constData());
    if (handler == nullptr) {
        return false;
    }
    xmlCharEncCloseFunc(handler);
    return true;
}

// libxml2 makes no bytes when the encoding is unknown or memory ran out.
XmlError serialisationFailure(const QString& encoding) {
    return XmlError(isKnown(encoding)
                        ? notEnoughMemory
                        : QStringLiteral("The document cannot be written in the encoding %1.").arg(encoding));
}

// libxml2's serialisation of a document in its own buffer, so that a save writes it without a
// copy: at a million tasks each copy is a few hundred megabytes.
class Dump {
public:
    Dump(xmlDocPtr doc, const QString& encoding) {
        xmlChar* buffer = nullptr;
        xmlDocDumpMemoryEnc(doc, &buffer, &size_, encoding.toUtf8().constData());
        buffer_.reset(buffer);
        if (buffer == nullptr) {
            throw serialisationFailure(encoding);
        }
    }
    // The bytes without a copy, valid while the dump lives.
    QByteArray view() const {
        return QByteArray::fromRawData(reinterpret_cast<const char*>(buffer_.get()), size_);
    }
    QByteArray copy() const { return QByteArray(reinterpret_cast<const char*>(buffer_.get()), size_); }

private:
    std::unique_ptr<xmlChar, FreeXml> buffer_;
    int size_ = 0;
};

bool isText(xmlNodePtr node) {
    return node != nullptr && node->type == XML_TEXT_NODE;
}

bool isElementNode(xmlNodePtr node) {
    return node != nullptr && node->type == XML_ELEMENT_NODE;
}

// The rest of the text run that `node` and then its text siblings hold, from `rest` on; null at
// the run's end, where `node` is the node after the run.
const xmlChar* moreOfRun(xmlNodePtr& node, const xmlChar* rest) {
    while (rest == nullptr || *rest == 0) {
        if (!isText(node)) {
            return nullptr;
        }
        rest = node->content;
        node = node->next;
    }
    return rest;
}

// Whether the runs of text nodes from x and from y hold the same text, as a parser would join
// each run into one node; both are moved past their runs. Nothing is copied.
bool sameTextRun(xmlNodePtr& x, xmlNodePtr& y) {
    const xmlChar* a = nullptr;
    const xmlChar* b = nullptr;
    while (true) {
        a = moreOfRun(x, a);
        b = moreOfRun(y, b);
        if (a == nullptr || b == nullptr) {
            return a == b;
        }
        const std::size_t length = std::min(std::strlen(reinterpret_cast<const char*>(a)),
                                            std::strlen(reinterpret_cast<const char*>(b)));
        if (std::memcmp(a, b, length) != 0) {
            return false;
        }
        a += length;
        b += length;
    }
}

bool sameAttributes(xmlNodePtr a, xmlNodePtr b) {
    xmlAttrPtr x = a->properties;
    xmlAttrPtr y = b->properties;
    for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
        xmlNodePtr xValue = x->children;
        xmlNodePtr yValue = y->children;
        if (!xmlStrEqual(x->name, y->name) || (x->ns == nullptr) != (y->ns == nullptr) ||
            (x->ns != nullptr && !xmlStrEqual(x->ns->prefix, y->ns->prefix)) ||
            !sameTextRun(xValue, yValue)) {
            return false;
        }
    }
    xmlNsPtr m = a->nsDef;
    xmlNsPtr n = b->nsDef;
    for (; m != nullptr && n != nullptr; m = m->next, n = n->next) {
        if (!xmlStrEqual(m->prefix, n->prefix) || !xmlStrEqual(m->href, n->href)) {
            return false;
        }
    }
    return x == nullptr && y == nullptr && m == nullptr && n == nullptr;
}

// The node itself without its children: kind, name, attributes or content.
bool sameNode(xmlNodePtr a, xmlNodePtr b) {
    if (a->type != b->type || !xmlStrEqual(a->name, b->name)) {
        return false;
    }
    if (a->type == XML_ELEMENT_NODE) {
        return ((a->ns == nullptr) == (b->ns == nullptr)) &&
               (a->ns == nullptr || xmlStrEqual(a->ns->prefix, b->ns->prefix)) && sameAttributes(a, b);
    }
    return a->type == XML_DTD_NODE || xmlStrEqual(a->content, b->content);
}

// Whether the nodes read from `read` up to `until` (none of them an element) are the same as
// the document's from `kept` up to its next element or the end; `kept` is moved there.
// Neighbouring text nodes, which edits can leave and a parser joins, count as one.
bool sameStretch(xmlNodePtr read, xmlNodePtr until, xmlNodePtr& kept) {
    while (true) {
        const bool keptEnds = kept == nullptr || isElementNode(kept);
        if (read == until || keptEnds) {
            return read == until && keptEnds;
        }
        if (isText(read) || isText(kept)) {
            if (!sameTextRun(read, kept)) {
                return false;
            }
        } else if (sameNode(read, kept)) {
            read = read->next;
            kept = kept->next;
        } else {
            return false;
        }
    }
}

void freeChildrenBefore(xmlNodePtr parent, xmlNodePtr stop) {
    while (parent->children != stop) {
        xmlNodePtr child = parent->children;
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
}

// Compares a reading of the saved bytes with the document while the parser builds it: each part
// is compared as soon as the parser has finished it and then freed, so that a save never holds
// a second tree of the list. The result is that of comparing the two whole trees: the same
// nodes, names, attributes and texts.
class ReadBackComparison : public ParseWatcher {
public:
    explicit ReadBackComparison(xmlDocPtr kept) : kept_(kept) {}

    void begin() override {
        differs_ = false;
        levels_.assign(1, reinterpret_cast<xmlNodePtr>(kept_)->children);
    }

    void started(xmlNodePtr element) override {
        xmlNodePtr parent = element->parent;
        if (parent->type == XML_ELEMENT_NODE) {
            dropLayout(parent, element);
        }
        xmlNodePtr& next = levels_.back();
        differs_ = differs_ || !sameStretch(finishedPart(parent, element), element, next) ||
                   next == nullptr || !sameNode(element, next);
        xmlNodePtr counterpart = differs_ ? nullptr : next;
        if (counterpart != nullptr) {
            next = counterpart->next;
        }
        if (parent->type == XML_ELEMENT_NODE) {
            freeChildrenBefore(parent, element);
        }
        levels_.push_back(counterpart == nullptr ? nullptr : counterpart->children);
    }

    void ended(xmlNodePtr element) override {
        differs_ = differs_ || !sameStretch(finishedPart(element, nullptr), nullptr, levels_.back()) ||
                   levels_.back() != nullptr;
        levels_.pop_back();
        freeChildrenBefore(element, nullptr);
    }

    // After the whole reading: whether it was the document, up to its last node.
    bool matches(xmlDocPtr read) {
        xmlNodePtr root = xmlDocGetRootElement(read);
        return !differs_ && root != nullptr && levels_.size() == 1 &&
               sameStretch(root->next, nullptr, levels_.back()) && levels_.back() == nullptr;
    }

private:
    // Where the parent's children not compared yet begin, before `until`: an element before
    // it was compared when it started and ended.
    static xmlNodePtr finishedPart(xmlNodePtr parent, xmlNodePtr until) {
        xmlNodePtr first = parent->children;
        return isElementNode(first) && first != until ? first->next : first;
    }

    // The parent has an element child now: its whitespace-only texts are layout, which the
    // parser drops, now or when the parent ends.
    static void dropLayout(xmlNodePtr parent, xmlNodePtr element) {
        for (xmlNodePtr child = parent->children; child != element;) {
            xmlNodePtr next = child->next;
            if (isLayoutText(child)) {
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            }
            child = next;
        }
    }

    xmlDocPtr kept_;
    // For each element open in the reading, and the document below them, the node of the
    // document that the reading's next child must match; null when all are matched, or once
    // the reading differs.
    std::vector<xmlNodePtr> levels_;
    bool differs_ = false;
};

// Why these bytes would not load as the document, or nothing. Some encodings cannot be read
// back (UTF-7, ISO-2022-KR) and some change what they cannot hold (the national variants of
// ISO 646).
QString readBackProblem(const QByteArray& bytes, xmlDocPtr doc, const QString& encoding) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ReadBackComparison comparison(doc);
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> reread(parseListFile(buffer, comparison), &xmlFreeDoc);
    if (!comparison.matches(reread.get())) {
        return QStringLiteral("the encoding %1 changes its text.").arg(encoding);
    }
    return QString();
}

} // namespace

struct DocumentData {
    DocumentData() : doc(xmlNewDoc(xmlText("1.0"))) {}
    ~DocumentData() { release(); }
    DocumentData(const DocumentData&) = delete;
    DocumentData& operator=(const DocumentData&) = delete;

    void release() {
        // Detached nodes go first: freeing them reads their document's dictionary.
        for (xmlNodePtr node : detached) {
            xmlFreeNode(node);
        }
        detached.clear();
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    void replace(xmlDocPtr parsed) {
        release();
        doc = parsed;
    }
    void noteDetached(xmlNodePtr node) { detached.insert(node); }
    void noteAttached(xmlNodePtr node) { detached.erase(node); }

    xmlDocPtr doc;
    std::unordered_set<xmlNodePtr> detached;
    QString lastError;
};

// ---- Node -------------------------------------------------------------------------------

Node::Node(std::shared_ptr<DocumentData> doc, _xmlNode* node) : doc_(std::move(doc)), node_(node) {}

_xmlNode* Node::checked() const {
    return existing(node_);
}

Node Node::wrap(_xmlNode* node) const {
    return node == nullptr ? Node() : Node(doc_, node);
}

NodeKind Node::kind() const {
    switch (checked()->type) {
    case XML_ELEMENT_NODE:
        return NodeKind::Element;
    case XML_TEXT_NODE:
        return NodeKind::Text;
    case XML_CDATA_SECTION_NODE:
        return NodeKind::CData;
    case XML_COMMENT_NODE:
        return NodeKind::Comment;
    case XML_PI_NODE:
        return NodeKind::ProcessingInstruction;
    case XML_ENTITY_REF_NODE:
        return NodeKind::EntityReference;
    default:
        return NodeKind::Other;
    }
}

QString Node::name() const {
    return fromXml(checked()->name);
}

QString Node::text() const {
    xmlNodePtr node = checked();
    // The common case, a leaf with one text node, needs no copy through libxml2.
    if (node->type == XML_ELEMENT_NODE && node->children != nullptr && node->children == node->last &&
        node->children->type == XML_TEXT_NODE) {
        return fromXml(node->children->content);
    }
    if (node->type == XML_ELEMENT_NODE && node->children == nullptr) {
        return QString();
    }
    return takeXml(xmlNodeGetContent(node));
}

void Node::setText(const QString& text) const {
    xmlNodePtr node = checked();
    const QByteArray bytes = writableCharacters(text).toUtf8();
    if (node->type != XML_ELEMENT_NODE) {
        xmlNodeSetContentLen(node, utf8(bytes), bytes.size());
        return;
    }
    xmlNodePtr only = node->children;
    if (only != nullptr && only == node->last && only->type == XML_TEXT_NODE && !bytes.isEmpty()) {
        // Setting a text node's content stores it as it is (no entity parsing).
        xmlNodeSetContentLen(only, utf8(bytes), bytes.size());
        return;
    }
    while (node->children != nullptr) {
        xmlNodePtr child = node->children;
        xmlUnlinkNode(child);
        doc_->noteDetached(child);
    }
    if (!bytes.isEmpty()) {
        xmlNodePtr textNode = xmlNewDocTextLen(doc_->doc, utf8(bytes), bytes.size());
        link(node, textNode, nullptr);
    }
}

Node Node::firstChild() const {
    return wrap(checked()->children);
}

Node Node::nextSibling() const {
    return wrap(checked()->next);
}

NodeView NodeView::firstChild() const {
    return NodeView(existing(node_)->children);
}

NodeView NodeView::nextSibling() const {
    return NodeView(existing(node_)->next);
}

bool NodeView::isElement() const {
    return existing(node_)->type == XML_ELEMENT_NODE;
}

namespace {

// Each piece is its kind and its length before its bytes, so that no two trees run together.
void appendPiece(std::string& out, char kind, const xmlChar* bytes) {
    const auto size = static_cast<quint32>(bytes == nullptr ? 0 : xmlStrlen(bytes));
    char head[1 + sizeof size];
    head[0] = kind;
    std::memcpy(head + 1, &size, sizeof size);
    out.append(head, sizeof head);
    out.append(reinterpret_cast<const char*>(bytes), size);
}

void appendAttributeValue(std::string& out, xmlAttrPtr attribute) {
    for (xmlNodePtr value = attribute->children; value != nullptr; value = value->next) {
        appendPiece(out, '=', value->content);
    }
}

void appendCanonical(std::string& out, xmlNodePtr node) {
    switch (node->type) {
    case XML_ELEMENT_NODE:
        appendPiece(out, '<', node->name);
        for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
            appendPiece(out, '@', attribute->name);
            appendAttributeValue(out, attribute);
        }
        for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
            appendCanonical(out, child);
        }
        out.push_back('>');
        break;
    case XML_PI_NODE:
        appendPiece(out, '?', node->name);
        appendPiece(out, '!', node->content);
        break;
    case XML_ENTITY_REF_NODE:
        appendPiece(out, '&', node->name);
        break;
    default:
        // Texts, CDATA sections and comments: their kind and content.
        appendPiece(out, static_cast<char>('0' + node->type), node->content);
        break;
    }
}

bool named(const xmlChar* name, const char* wanted) {
    return wanted != nullptr && xmlStrEqual(name, xmlText(wanted));
}

} // namespace

void NodeView::canonicalForm(CanonicalForm& form) const {
    xmlNodePtr node = existing(node_);
    form.rest.clear();
    form.attribute.clear();
    form.child.clear();
    form.hasAttribute = form.hasChild = form.hasMarkedChild = false;
    if (node->type != XML_ELEMENT_NODE) {
        appendCanonical(form.rest, node);
        return;
    }
    appendPiece(form.rest, '<', node->name);
    for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        if (named(attribute->name, form.asideAttribute)) {
            form.hasAttribute = true;
            for (xmlNodePtr value = attribute->children; value != nullptr; value = value->next) {
                form.attribute.append(reinterpret_cast<const char*>(value->content));
            }
        } else {
            appendPiece(form.rest, '@', attribute->name);
            appendAttributeValue(form.rest, attribute);
        }
    }
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        const bool element = child->type == XML_ELEMENT_NODE;
        if (element && !form.hasChild && named(child->name, form.asideChild)) {
            form.hasChild = true;
            appendCanonical(form.child, child);
            continue;
        }
        form.hasMarkedChild = form.hasMarkedChild || (element && named(child->name, form.markedChild));
        appendCanonical(form.rest, child);
    }
    form.rest.push_back('>');
}

Node Node::parentNode() const {
    return wrap(checked()->parent);
}

bool Node::hasChildNodes() const {
    return checked()->children != nullptr;
}

NodeList Node::childNodes() const {
    checked();
    return NodeList(*this);
}

Node Node::selectSingleNode(const QString& name) const {
    const QByteArray wanted = name.toUtf8();
    for (xmlNodePtr child = checked()->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, utf8(wanted))) {
            return wrap(child);
        }
    }
    return Node();
}

Node Node::requireChild(const QString& name) const {
    Node child = selectSingleNode(name);
    if (child.isNull()) {
        throw XmlError(QStringLiteral("The element %1 has no child element %2.").arg(this->name(), name));
    }
    return child;
}

std::vector<Node> Node::selectNodes(const QString& name) const {
    const QByteArray wanted = name.toUtf8();
    std::vector<Node> found;
    for (xmlNodePtr child = checked()->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, utf8(wanted))) {
            found.push_back(wrap(child));
        }
    }
    return found;
}

std::vector<Node> Node::childElements() const {
    std::vector<Node> found;
    for (xmlNodePtr child = checked()->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            found.push_back(wrap(child));
        }
    }
    return found;
}

void Node::adopt(const Node& child) const {
    xmlNodePtr parent = checked();
    xmlNodePtr node = child.checked();
    if (child.doc_ != doc_) {
        throw XmlError(QStringLiteral("The node belongs to another document."));
    }
    if (isAncestorOrSelf(node, parent)) {
        throw XmlError(QStringLiteral("A node cannot be inserted into itself or its descendants."));
    }
    if (node->type == XML_ATTRIBUTE_NODE || node->type == XML_DOCUMENT_NODE) {
        throw XmlError(QStringLiteral("This kind of node cannot be inserted here."));
    }
    xmlUnlinkNode(node);
    doc_->noteAttached(node);
}

Node Node::appendChild(const Node& child) const {
    adopt(child);
    link(node_, child.node_, nullptr);
    return child;
}

Node Node::insertBefore(const Node& child, const Node& reference) const {
    if (reference.isNull()) {
        return appendChild(child);
    }
    if (reference.checked()->parent != checked()) {
        throw XmlError(QStringLiteral("The reference node is not a child of this node."));
    }
    if (child == reference) {
        return child;
    }
    adopt(child);
    link(node_, child.node_, reference.node_);
    return child;
}

Node Node::removeChild(const Node& child) const {
    if (child.checked()->parent != checked()) {
        throw XmlError(QStringLiteral("The node to remove is not a child of this node."));
    }
    xmlUnlinkNode(child.node_);
    doc_->noteDetached(child.node_);
    return child;
}

bool Node::reorderChildren(const std::vector<int>& order) const {
    std::vector<xmlNodePtr> children;
    for (xmlNodePtr child = checked()->children; child != nullptr; child = child->next) {
        children.push_back(child);
    }
    std::vector<bool> placed(children.size());
    bool moved = false;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto position = static_cast<std::size_t>(order[k]);
        if (order.size() != children.size() || position >= children.size() || placed[position]) {
            throw XmlError(QStringLiteral("The new order of the children is no order of them all."));
        }
        placed[position] = true;
        moved = moved || position != k;
    }
    if (!moved) {
        return false;
    }
    node_->children = nullptr;
    node_->last = nullptr;
    for (const int position : order) {
        link(node_, children[static_cast<std::size_t>(position)], nullptr);
    }
    return true;
}

namespace {

// Namespace declarations count, as they do for the loader.
int attributeCount(xmlNodePtr element) {
    int count = 0;
    for (xmlAttrPtr attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
        ++count;
    }
    for (xmlNsPtr ns = element->nsDef; ns != nullptr; ns = ns->next) {
        ++count;
    }
    return count;
}

bool hasPlainAttribute(xmlNodePtr element, const xmlChar* name) {
    for (xmlAttrPtr attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
        if (attribute->ns == nullptr && xmlStrEqual(attribute->name, name)) {
            return true;
        }
    }
    return false;
}

} // namespace

void Node::setAttribute(const QString& name, const QString& value) const {
    xmlNodePtr node = checked();
    const QByteArray key = name.toUtf8();
    if (node->type != XML_ELEMENT_NODE || xmlValidateName(utf8(key), 0) != 0) {
        throw XmlError(QStringLiteral("The attribute %1 cannot be set here.").arg(name));
    }
    // One attribute more than the loader takes would leave a list that no save can read back.
    if (!hasPlainAttribute(node, utf8(key)) && attributeCount(node) >= maxAttributesPerElement) {
        throw XmlError(QStringLiteral("The element %1 has %2 attributes and cannot take %3.")
                           .arg(fromXml(node->name))
                           .arg(maxAttributesPerElement)
                           .arg(name));
    }
    // xmlSetProp stores the value as plain text: no entity references are parsed.
    xmlSetProp(node, utf8(key), utf8(writableCharacters(value).toUtf8()));
}

std::optional<QString> Node::attribute(const QString& name) const {
    xmlChar* value = xmlGetNoNsProp(checked(), utf8(name.toUtf8()));
    if (value == nullptr) {
        return std::nullopt;
    }
    return takeXml(value);
}

std::optional<QByteArray> Node::attributeUtf8(const QString& name) const {
    xmlChar* value = xmlGetNoNsProp(checked(), utf8(name.toUtf8()));
    if (value == nullptr) {
        return std::nullopt;
    }
    QByteArray bytes(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return bytes;
}

QString Node::requireAttribute(const QString& name) const {
    std::optional<QString> value = attribute(name);
    if (!value) {
        throw XmlError(QStringLiteral("The element %1 has no attribute %2.").arg(this->name(), name));
    }
    return *value;
}

int NodeList::length() const {
    int count = 0;
    for (xmlNodePtr child = parent_.checked()->children; child != nullptr; child = child->next) {
        ++count;
    }
    return count;
}

Node NodeList::item(int index) const {
    xmlNodePtr child = parent_.checked()->children;
    for (int i = 0; child != nullptr && i < index; ++i) {
        child = child->next;
    }
    return index < 0 ? Node() : parent_.wrap(child);
}

// ---- ChildTextReader ----------------------------------------------------------------------

ChildTextReader::ChildTextReader(std::initializer_list<const char*> names)
    : interned_(names.size()), found_(names.size()), copies_(names.size()) {
    for (const char* name : names) {
        names_.emplace_back(name);
    }
}

void ChildTextReader::read(NodeView element) {
    element_ = existing(element.node_);
    std::fill(found_.begin(), found_.end(), nullptr);
    std::size_t missing = names_.size();
    for (xmlNodePtr child = element_->type == XML_ELEMENT_NODE ? element_->children : nullptr;
         child != nullptr && missing > 0; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        const std::size_t i = indexOf(child->name);
        if (i < names_.size() && found_[i] == nullptr) {
            found_[i] = child;
            --missing;
        }
    }
}

std::size_t ChildTextReader::indexOf(const unsigned char* name) {
    // A parsed document keeps one copy of each name, so a wanted name is usually known by
    // its address after the first element; only other addresses are compared by characters.
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (name == interned_[i]) {
            return i;
        }
    }
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (xmlStrEqual(name, utf8(names_[i]))) {
            interned_[i] = name;
            return i;
        }
    }
    return names_.size();
}

QByteArrayView ChildTextReader::requireText(std::size_t i) {
    xmlNodePtr child = found_.at(i);
    if (child == nullptr) {
        throw XmlError(QStringLiteral("The element %1 has no child element %2.")
                           .arg(fromXml(element_->name), QString::fromUtf8(names_[i])));
    }
    if (child->children == nullptr) {
        return {};
    }
    if (child->children == child->last && child->children->type == XML_TEXT_NODE) {
        return QByteArrayView(reinterpret_cast<const char*>(child->children->content));
    }
    xmlChar* content = xmlNodeGetContent(child);
    copies_[i] = QByteArray(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return copies_[i];
}

QByteArrayView ChildTextReader::attributeText(const char* name) {
    xmlAttrPtr attribute = xmlHasProp(element_, reinterpret_cast<const xmlChar*>(name));
    if (attribute == nullptr || attribute->children == nullptr) {
        return {};
    }
    if (attribute->children == attribute->last && attribute->children->type == XML_TEXT_NODE) {
        return QByteArrayView(reinterpret_cast<const char*>(attribute->children->content));
    }
    xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attribute));
    attributeCopy_ = QByteArray(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return attributeCopy_;
}

// ---- Document -----------------------------------------------------------------------------

void openForReading(QFile& file) {
    const QString path = file.fileName();
    const QFileInfo info(path);
    if (!info.exists()) {
        throw FileError(QStringLiteral("The file %1 does not exist.").arg(path));
    }
    if (!info.isFile()) {
        throw FileError(QStringLiteral("%1 is not a file.").arg(path));
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileError(QStringLiteral("The file %1 cannot be read: %2").arg(path, file.errorString()));
    }
}

Document::Document() {
    initialiseLibxml();
    data_ = std::make_shared<DocumentData>();
}

Node Document::asNode() const {
    return Node(data_, reinterpret_cast<xmlNodePtr>(data_->doc));
}

bool Document::load(const QString& path) {
    data_->lastError.clear();
    try {
        QFile file(path);
        openForReading(file);
        loadFrom(file);
        return true;
    } catch (const Error& error) {
        data_->replace(xmlNewDoc(xmlText("1.0")));
        data_->lastError = error.description();
        return false;
    }
}

QString Document::lastError() const {
    return data_->lastError;
}

void Document::loadXml(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    loadFrom(buffer);
}

void Document::loadFrom(QIODevice& file) {
    try {
        data_->replace(parseListFile(file));
    } catch (const XmlError&) {
        data_->replace(xmlNewDoc(xmlText("1.0")));
        throw;
    } catch (const std::bad_alloc&) {
        // What was read is gone by now, which leaves room for the message.
        data_->replace(xmlNewDoc(xmlText("1.0")));
        throw XmlError(notEnoughMemory);
    }
}

QString Document::encoding() const {
    return data_->doc->encoding == nullptr ? QStringLiteral("UTF-8") : fromXml(data_->doc->encoding);
}

QByteArray Document::serialize() const {
    return Dump(data_->doc, encoding()).copy();
}

namespace {

// What a save writes: the document in the declared encoding when that reads back as this very
// document, else in ISO-8859-1 when that does.
Dump committedDump(xmlDocPtr doc, const QString& declared) {
    QString problem;
    for (const QString& name : {declared, QStringLiteral("iso-8859-1")}) {
        try {
            Dump dump(doc, name);
            problem = readBackProblem(dump.view(), doc, name);
            if (problem.isEmpty()) {
                return dump;
            }
        } catch (const XmlError& error) {
            // Another encoding needs as much memory again.
            if (error.description() == notEnoughMemory) {
                throw;
            }
            problem = error.description();
        }
    }
    throw XmlError(QStringLiteral("The list would not read back as it stands: %1").arg(problem));
}

// Encodings that the parser reads exactly as libxml2 writes them: what they cannot hold is
// written as character references.
bool readsBackAsWritten(const QString& encoding) {
    switch (xmlParseCharEncoding(encoding.toUtf8().constData())) {
    case XML_CHAR_ENCODING_UTF8:
    case XML_CHAR_ENCODING_UTF16LE:
    case XML_CHAR_ENCODING_UTF16BE:
    case XML_CHAR_ENCODING_8859_1:
    case XML_CHAR_ENCODING_ASCII:
        return true;
    default:
        return false;
    }
}

// libxml2 hands the serialisation over piece by piece; a failure to write stops it.
struct StreamTarget {
    const std::function<void(QByteArrayView)>& write;
    std::exception_ptr failure;
};

int writePiece(void* context, const char* bytes, int size) {
    auto* target = static_cast<StreamTarget*>(context);
    try {
        target->write(QByteArrayView(bytes, size));
        return size;
    } catch (...) {
        target->failure = std::current_exception();
        return -1;
    }
}

// Hands the serialisation to `write` as libxml2 makes it, so that no copy of the whole list is
// ever held; the same bytes as serialize().
void streamSerialisation(xmlDocPtr doc, const QString& encoding,
                         const std::function<void(QByteArrayView)>& write) {
    StreamTarget target{write, nullptr};
    xmlSaveCtxtPtr save = xmlSaveToIO(writePiece, nullptr, &target, encoding.toUtf8().constData(), 0);
    bool written = false;
    if (save != nullptr) {
        written = xmlSaveDoc(save, doc) >= 0;
        written = xmlSaveClose(save) >= 0 && written;
    }
    if (target.failure) {
        std::rethrow_exception(target.failure);
    }
    if (!written) {
        throw serialisationFailure(encoding);
    }
}

void writeStreamed(xmlDocPtr doc, const QString& encoding, const QString& path) {
    AtomicFileWriter file(path);
    streamSerialisation(doc, encoding, [&](QByteArrayView bytes) { file.write(bytes); });
    file.commit();
}

void writeToDevice(QIODevice& target, QByteArrayView bytes) {
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 count = target.write(bytes.data() + written, bytes.size() - written);
        if (count <= 0) {
            const auto* file = qobject_cast<const QFileDevice*>(&target);
            throw FileError(QStringLiteral("The file %1 cannot be written: %2")
                                .arg(file ? file->fileName() : QString(), target.errorString()));
        }
        written += count;
    }
}

} // namespace

QByteArray Document::committedBytes() const {
    return committedDump(data_->doc, encoding()).copy();
}

void Document::save(const QString& path) const {
    writeCommitted([&](QByteArrayView bytes) { writeFileAtomically(path, bytes); });
}

void Document::writeCommitted(const std::function<void(QByteArrayView bytes)>& write) const {
    const Dump dump = committedDump(data_->doc, encoding());
    write(dump.view());
}

void Document::saveUnchecked(const QString& path) const {
    if (readsBackAsWritten(encoding())) {
        writeStreamed(data_->doc, encoding(), path);
        return;
    }
    const Dump dump = committedDump(data_->doc, encoding());
    writeFileAtomically(path, dump.view());
}

void Document::writeUnchecked(QIODevice& target) const {
    if (readsBackAsWritten(encoding())) {
        streamSerialisation(data_->doc, encoding(),
                            [&](QByteArrayView bytes) { writeToDevice(target, bytes); });
        return;
    }
    writeToDevice(target, committedDump(data_->doc, encoding()).view());
}

Node Document::createElement(const QString& name) const {
    const QByteArray bytes = name.toUtf8();
    if (xmlValidateName(utf8(bytes), 0) != 0) {
        throw XmlError(QStringLiteral("%1 is not a valid element name.").arg(name));
    }
    xmlNodePtr node = xmlNewDocNode(data_->doc, nullptr, utf8(bytes), nullptr);
    data_->noteDetached(node);
    return Node(data_, node);
}

Node Document::importNode(const Node& node) const {
    xmlNodePtr copy = xmlDocCopyNode(node.checked(), data_->doc, 1);
    if (copy == nullptr) {
        throw XmlError(notEnoughMemory);
    }
    data_->noteDetached(copy);
    return Node(data_, copy);
}

Node Document::createProcessingInstruction(const QString& target, const QString& data) const {
    const QByteArray name = target.toUtf8();
    if (xmlValidateName(utf8(name), 0) != 0) {
        throw XmlError(QStringLiteral("%1 is not a valid processing instruction target.").arg(target));
    }
    xmlNodePtr node = xmlNewDocPI(data_->doc, utf8(name), utf8(data.toUtf8()));
    data_->noteDetached(node);
    return Node(data_, node);
}

Node Document::documentElement() const {
    xmlNodePtr root = xmlDocGetRootElement(data_->doc);
    return root == nullptr ? Node() : Node(data_, root);
}

Node Document::handle(NodeView view) const {
    return Node(data_, existing(view.node_));
}

Node Document::selectSingleNode(const QString& name) const {
    return asNode().selectSingleNode(name);
}

Node Document::requireChild(const QString& name) const {
    Node child = selectSingleNode(name);
    if (child.isNull()) {
        throw XmlError(QStringLiteral("The document has no root element %1.").arg(name));
    }
    return child;
}

Node Document::firstChild() const {
    return asNode().firstChild();
}

bool Document::hasChildNodes() const {
    return data_->doc->children != nullptr;
}

Node Document::appendChild(const Node& child) const {
    return insertBefore(child, Node());
}

Node Document::insertBefore(const Node& child, const Node& reference) const {
    // libxml2 keeps the declaration outside the tree: the "xml" instruction sets it.
    if (!child.isNull() && child.kind() == NodeKind::ProcessingInstruction && child.name() == u"xml") {
        static const QRegularExpression encodingPattern(
            QStringLiteral("encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
        const QRegularExpressionMatch match = encodingPattern.match(fromXml(child.node_->content));
        if (match.hasMatch()) {
            xmlFree(const_cast<xmlChar*>(data_->doc->encoding));
            data_->doc->encoding = xmlStrdup(utf8(match.captured(1).toUtf8()));
        }
        return child;
    }
    if (child.isElement() && documentElement() && !(child == documentElement())) {
        throw XmlError(QStringLiteral("The document already has a root element."));
    }
    return asNode().insertBefore(child, reference);
}

} // namespace vexo::xml
