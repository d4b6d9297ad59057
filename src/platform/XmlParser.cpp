#include "platform/XmlParser.h"

#include "platform/XmlDocument.h"
#include "platform/XmlText.h"

#include <QIODevice>
#include <QString>
#include <algorithm>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>
#include <vector>

namespace vexo::xml {

namespace {

// The file is handed to the parser in pieces, so that a start tag with too many attributes
// is refused while it is still being read (see PushParse::checkPendingStartTag).
constexpr qsizetype chunkSize = 64 * 1024;

// No entity substitution, no DTD loading, no network: a hostile file stays inert.
constexpr int standardOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

QString place(int line, int column) {
    return line > 0 ? QStringLiteral(" (line %1, column %2)").arg(line).arg(column) : QString();
}

// Fed in pieces, libxml2 calls every file that ends too early "Extra content at the end of the
// document"; read at once, it names what is missing. The second is what the user needs to know.
QString reason(const xmlParserCtxt* context, const xmlError& error) {
    if (error.code == XML_ERR_DOCUMENT_END && context->instate != XML_PARSER_EPILOG) {
        return context->nameNr > 0
                   ? QStringLiteral("Premature end of data in tag %1").arg(fromXml(context->name))
                   : QStringLiteral("Start tag expected, '<' not found");
    }
    return error.message == nullptr ? QStringLiteral("The file is not well-formed XML.")
                                    : QString::fromUtf8(error.message).trimmed();
}

// The errors by which libxml2 enforces its size limits, which XML_PARSE_HUGE lifts: a text of
// more than 10 MB ("huge text node"), an attribute value, a name, a comment, a section.
bool isSizeLimit(int code) {
    switch (code) {
    case XML_ERR_NO_MEMORY:
    case XML_ERR_ATTRIBUTE_NOT_FINISHED:
    case XML_ERR_NAME_TOO_LONG:
    case XML_ERR_COMMENT_NOT_FINISHED:
    case XML_ERR_CDATA_NOT_FINISHED:
    case XML_ERR_PI_NOT_FINISHED:
        return true;
    default:
        return false;
    }
}

bool isWhitespaceOnly(const xmlChar* text) {
    for (const xmlChar* c = text; c != nullptr && *c != 0; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') {
            return false;
        }
    }
    return true;
}

void dropIfLayout(xmlNodePtr node) {
    if (node->type == XML_TEXT_NODE && isWhitespaceOnly(node->content)) {
        xmlUnlinkNode(node);
        xmlFreeNode(node);
    }
}

// Null when the element has no element child.
xmlNodePtr lastElementChild(xmlNodePtr parent) {
    xmlNodePtr child = parent->last;
    while (child != nullptr && child->type != XML_ELEMENT_NODE) {
        child = child->prev;
    }
    return child;
}

// Whitespace between elements is layout, not content; a whitespace-only value of a leaf stays.
// Each stretch of children between two element children is looked at once, when the element
// after it starts (the last stretch when the parent ends): then the parent is known to have
// element children, and the cost per element does not grow with the number of its children.
void dropLayoutAfter(xmlNodePtr elementChild) {
    xmlNodePtr child = elementChild->next;
    while (child != nullptr) {
        xmlNodePtr next = child->next;
        dropIfLayout(child);
        child = next;
    }
}

void dropLayoutBeforeNewChild(xmlNodePtr parent) {
    xmlNodePtr child = parent->last;
    while (child != nullptr && child->type != XML_ELEMENT_NODE) {
        xmlNodePtr previous = child->prev;
        dropIfLayout(child);
        child = previous;
    }
}

void dropLayoutAtEnd(xmlNodePtr element) {
    if (xmlNodePtr lastElement = lastElementChild(element)) {
        dropLayoutAfter(lastElement);
    }
}

class PushParse {
public:
    PushParse(int options, ParseWatcher* watcher);
    ~PushParse();
    PushParse(const PushParse&) = delete;
    PushParse& operator=(const PushParse&) = delete;

    void run(QIODevice& file);
    bool failed() const { return failed_; }
    QString failure() const { return ranOutOfMemory() ? notEnoughMemory : failure_; }
    // Whether parsing again without the size limits could succeed; it is safe, as no entity
    // was declared that could be amplified.
    bool hitSizeLimit() const { return isSizeLimit(failureCode_); }
    bool ranOutOfMemory() const { return failureCode_ == XML_ERR_NO_MEMORY; }
    xmlDocPtr takeDocument();
    ParseWatcher* watcher() const { return watcher_; }

    void fail(int code, const QString& message);
    // Needs no memory of its own.
    void failForMemory();
    int attributeDeclarations = 0;

private:
    qsizetype readPiece(QIODevice& file, std::vector<char>& piece, qsizetype size);
    void feed(const std::vector<char>& piece, qsizetype size, bool last);
    void checkPendingStartTag();

    xmlParserCtxtPtr context_ = nullptr;
    ParseWatcher* watcher_ = nullptr;
    bool failed_ = false;
    QString failure_;
    int failureCode_ = XML_ERR_OK;

    // The start tag that the parser waits to see complete: where it starts in the input, how
    // far it was scanned, the quote open at that point and the attributes counted so far.
    struct PendingTag {
        unsigned long start = 0;
        qsizetype scanned = 0;
        xmlChar quote = 0;
        int attributes = 0;
    } pending_;
};

PushParse* owner(void* context) {
    return static_cast<PushParse*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

// No exception may pass through libxml2's frames: memory that runs out while a callback builds
// its message fails the parse instead.
template <typename Body> void guarded(void* context, Body&& body) {
    try {
        body();
    } catch (const std::bad_alloc&) {
        owner(context)->failForMemory();
    }
}

void recordError(void* context, xmlErrorPtr error) {
    guarded(context, [&] {
        if (error->level >= XML_ERR_ERROR) {
            const auto* parser = static_cast<const xmlParserCtxt*>(context);
            owner(context)->fail(error->code, reason(parser, *error) + place(error->line, error->int2));
        }
    });
}

QString at(const xmlParserCtxt* context) {
    return place(context->input->line, context->input->col);
}

QString tooManyAttributes(const xmlParserCtxt* context) {
    return QStringLiteral("An element has more than %1 attributes").arg(maxAttributesPerElement) +
           at(context);
}

void startElementChecked(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                         int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaulted,
                         const xmlChar** attributes) {
    guarded(context, [&] {
        auto* parser = static_cast<xmlParserCtxtPtr>(context);
        if (attributeCount + namespaceCount > maxAttributesPerElement) {
            owner(context)->fail(XML_ERR_USER_STOP, tooManyAttributes(parser));
            return;
        }
        // Every prefixed name is looked up through all namespaces in scope.
        if (parser->nsNr / 2 > maxAttributesPerElement) {
            owner(context)->fail(
                XML_ERR_USER_STOP,
                QStringLiteral("More than %1 namespaces are declared").arg(maxAttributesPerElement) +
                    at(parser));
            return;
        }
        if (parser->node != nullptr) {
            dropLayoutBeforeNewChild(parser->node);
        }
        xmlSAX2StartElementNs(context, localName, prefix, uri, namespaceCount, namespaces, attributeCount,
                              defaulted, attributes);
    });
}

void endElementDroppingLayout(void* context, const xmlChar* localName, const xmlChar* prefix,
                              const xmlChar* uri) {
    xmlNodePtr element = static_cast<xmlParserCtxtPtr>(context)->node;
    xmlSAX2EndElementNs(context, localName, prefix, uri);
    if (element != nullptr) {
        dropLayoutAtEnd(element);
    }
}

void startElementWatched(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                         int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaulted,
                         const xmlChar** attributes) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    const xmlNodePtr parent = parser->node;
    startElementChecked(context, localName, prefix, uri, namespaceCount, namespaces, attributeCount,
                        defaulted, attributes);
    // Unchanged when the element was refused or memory ran out.
    if (parser->node != parent && !owner(context)->failed()) {
        guarded(context, [&] { owner(context)->watcher()->started(parser->node); });
    }
}

void endElementWatched(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
    xmlNodePtr element = static_cast<xmlParserCtxtPtr>(context)->node;
    endElementDroppingLayout(context, localName, prefix, uri);
    if (element != nullptr && !owner(context)->failed()) {
        guarded(context, [&] { owner(context)->watcher()->ended(element); });
    }
}

bool isNamespaceAttribute(const xmlChar* name) {
    return xmlStrEqual(name, xmlText("xmlns")) || xmlStrncmp(name, xmlText("xmlns:"), 6) == 0;
}

// libxml2 adds a declared default of a namespace attribute to every element it names, each
// time with a quadratic check: a few declarations can then cost minutes. Other defaults are
// never applied, but their declarations are kept, so their number is bounded.
void attributeDeclChecked(void* context, const xmlChar* element, const xmlChar* name, int type, int def,
                          const xmlChar* defaultValue, xmlEnumerationPtr tree) {
    guarded(context, [&] {
        auto* parser = static_cast<xmlParserCtxtPtr>(context);
        if (isNamespaceAttribute(name) && defaultValue != nullptr) {
            xmlFreeEnumeration(tree);
            owner(context)->fail(
                XML_ERR_USER_STOP,
                QStringLiteral("The file declares a default value of %1; a task list declares none")
                        .arg(fromXml(name)) +
                    at(parser));
            return;
        }
        if (++owner(context)->attributeDeclarations > maxAttributesPerElement) {
            xmlFreeEnumeration(tree);
            owner(context)->fail(
                XML_ERR_USER_STOP,
                QStringLiteral("More than %1 attributes are declared").arg(maxAttributesPerElement) +
                    at(parser));
            return;
        }
        xmlSAX2AttributeDecl(context, element, name, type, def, defaultValue, tree);
    });
}

// An entity referenced many times multiplies what has to be read and kept (libxml2's own guard
// misses nested ones), and task lists never declare any: such a file is refused.
void entityDeclRefused(void* context, const xmlChar* name, int, const xmlChar*, const xmlChar*, xmlChar*) {
    guarded(context, [&] {
        owner(context)->fail(
            XML_ERR_USER_STOP,
            QStringLiteral("The file declares the entity %1; a task list declares no entities")
                    .arg(fromXml(name)) +
                at(static_cast<xmlParserCtxtPtr>(context)));
    });
}

PushParse::PushParse(int options, ParseWatcher* watcher) : watcher_(watcher) {
    context_ = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr);
    if (context_ == nullptr) {
        throw XmlError(notEnoughMemory);
    }
    xmlCtxtUseOptions(context_, options);
    context_->_private = this;
    context_->sax->serror = recordError;
    context_->sax->startElementNs = startElementChecked;
    context_->sax->endElementNs = endElementDroppingLayout;
    context_->sax->attributeDecl = attributeDeclChecked;
    context_->sax->entityDecl = entityDeclRefused;
    if (watcher_ != nullptr) {
        context_->sax->startElementNs = startElementWatched;
        context_->sax->endElementNs = endElementWatched;
    }
}

PushParse::~PushParse() {
    xmlFreeDoc(context_->myDoc);
    xmlFreeParserCtxt(context_);
}

void PushParse::fail(int code, const QString& message) {
    if (!failed()) {
        failed_ = true;
        failure_ = message;
        failureCode_ = code;
    }
    xmlStopParser(context_);
}

void PushParse::failForMemory() {
    failed_ = true;
    failureCode_ = XML_ERR_NO_MEMORY;
    xmlStopParser(context_);
}

void PushParse::run(QIODevice& file) {
    if (watcher_ != nullptr) {
        watcher_->begin();
    }
    // The parser tells the encoding from the first four bytes. Each piece is read before the
    // one in hand is fed, so that the last piece goes with the end and a truncated file is
    // reported where its text ends. Only two pieces of the file are ever held.
    std::vector<char> current(chunkSize);
    std::vector<char> next(chunkSize);
    qsizetype size = readPiece(file, current, 4);
    while (!failed()) {
        const qsizetype nextSize = readPiece(file, next, chunkSize);
        const bool last = nextSize == 0;
        feed(current, size, last);
        if (last) {
            break;
        }
        checkPendingStartTag();
        std::swap(current, next);
        size = nextSize;
    }
    if (!failed() && (!context_->wellFormed || context_->myDoc == nullptr)) {
        fail(XML_ERR_OK, QStringLiteral("The file is not well-formed XML."));
    }
}

qsizetype PushParse::readPiece(QIODevice& file, std::vector<char>& piece, qsizetype size) {
    const qint64 read = file.read(piece.data(), size);
    if (read < 0) {
        throw XmlError(QStringLiteral("The file cannot be read: %1").arg(file.errorString()));
    }
    return static_cast<qsizetype>(read);
}

void PushParse::feed(const std::vector<char>& piece, qsizetype size, bool last) {
    xmlParseChunk(context_, piece.data(), static_cast<int>(size), last ? 1 : 0);
}

// libxml2 reads a start tag only once its closing '>' has arrived, and then checks its
// attributes for duplicates in quadratic time. The part already read (decoded to UTF-8, so
// this holds whatever the file's encoding) is counted here, so that each piece can add only a
// bounded number of attributes before the count is refused.
void PushParse::checkPendingStartTag() {
    const xmlParserInputPtr input = context_->input;
    if (failed() || input == nullptr || input->cur == nullptr || input->end - input->cur < 2 ||
        input->cur[0] != '<' || input->cur[1] == '!' || input->cur[1] == '?' || input->cur[1] == '/') {
        pending_ = {};
        return;
    }
    const unsigned long start = input->consumed + static_cast<unsigned long>(input->cur - input->base);
    if (start != pending_.start) {
        pending_ = {start, 0, 0, 0};
    }
    const xmlChar* p = input->cur + pending_.scanned;
    for (; p < input->end; ++p) {
        if (pending_.quote != 0) {
            pending_.quote = *p == pending_.quote ? 0 : pending_.quote;
        } else if (*p == '"' || *p == '\'') {
            pending_.quote = *p;
        } else if (*p == '>') {
            break;
        } else if (*p == '=' && ++pending_.attributes > maxAttributesPerElement) {
            fail(XML_ERR_USER_STOP, tooManyAttributes(context_));
            return;
        }
    }
    pending_.scanned = p - input->cur;
}

xmlDocPtr PushParse::takeDocument() {
    xmlDocPtr doc = context_->myDoc;
    context_->myDoc = nullptr;
    return doc;
}

} // namespace

namespace {

xmlDocPtr parse(QIODevice& file, ParseWatcher* watcher) {
    {
        // Gone before the second reading, which would otherwise hold two documents at once.
        PushParse standard(standardOptions, watcher);
        standard.run(file);
        if (!standard.failed()) {
            return standard.takeDocument();
        }
        if (!standard.hitSizeLimit() || !file.seek(0)) {
            throw XmlError(standard.failure());
        }
    }
    PushParse lifted(standardOptions | XML_PARSE_HUGE, watcher);
    lifted.run(file);
    if (lifted.failed()) {
        throw XmlError(lifted.failure());
    }
    return lifted.takeDocument();
}

} // namespace

_xmlDoc* parseListFile(QIODevice& file) {
    return parse(file, nullptr);
}

_xmlDoc* parseListFile(QIODevice& file, ParseWatcher& watcher) {
    return parse(file, &watcher);
}

bool isLayoutText(const _xmlNode* node) {
    return node->type == XML_TEXT_NODE && isWhitespaceOnly(node->content);
}

} // namespace vexo::xml
