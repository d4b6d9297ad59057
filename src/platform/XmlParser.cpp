#include "platform/XmlParser.h"

#include "platform/XmlDocument.h"
#include "platform/XmlText.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <algorithm>
#include <cstring>
#include <libxml/SAX2.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>
#include <optional>
#include <utility>
#include <vector>

namespace vexo::xml {

namespace {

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

// Counts the values of each enumeration in the attribute declarations that wait in the input for
// the end of the document type declaration: libxml2 reads the whole internal subset at once, and
// checks each enumeration for duplicates in quadratic time. Comments, instructions, quoted
// literals and the other declarations are passed over; each byte is looked at once.
class PendingDeclarations {
public:
    // Where the bytes from `from` on were scanned up to; false when too many values are declared.
    bool scan(const xmlChar*& from, const xmlChar* end);

private:
    enum class State { Outside, Comment, Instruction, Doctype, Attlist, OtherDeclaration };
    // The construct that begins at p, or Outside when it is none that matters; nothing when the
    // input ends before that can be told.
    static std::optional<State> opening(const xmlChar* p, const xmlChar* end, int& length);
    static bool endsAt(const xmlChar* p, const xmlChar* end, const char* closing, bool& known);

    State state_ = State::Outside;
    xmlChar quote_ = 0;
    bool inGroup_ = false;
    int values_ = 0;
};

bool startsWith(const xmlChar* p, const xmlChar* end, const char* text, bool& known) {
    const auto length = static_cast<std::ptrdiff_t>(std::strlen(text));
    const std::ptrdiff_t available = std::min(end - p, length);
    known = available == length || std::memcmp(p, text, static_cast<std::size_t>(available)) != 0;
    return available == length && std::memcmp(p, text, static_cast<std::size_t>(length)) == 0;
}

std::optional<PendingDeclarations::State> PendingDeclarations::opening(const xmlChar* p, const xmlChar* end,
                                                                       int& length) {
    struct Opening {
        const char* text;
        State state;
    };
    static const Opening openings[] = {{"<!--", State::Comment},
                                       {"<!ATTLIST", State::Attlist},
                                       {"<!DOCTYPE", State::Doctype},
                                       {"<?", State::Instruction},
                                       {"<!", State::OtherDeclaration}};
    for (const Opening& o : openings) {
        bool known = false;
        if (startsWith(p, end, o.text, known)) {
            length = static_cast<int>(std::strlen(o.text));
            return o.state;
        }
        if (!known) {
            return std::nullopt;
        }
    }
    length = 1;
    return State::Outside;
}

bool PendingDeclarations::endsAt(const xmlChar* p, const xmlChar* end, const char* closing, bool& known) {
    return startsWith(p, end, closing, known);
}

bool PendingDeclarations::scan(const xmlChar*& from, const xmlChar* end) {
    const xmlChar* p = from;
    while (p < end) {
        bool known = true;
        const xmlChar c = *p;
        if (quote_ != 0) {
            quote_ = c == quote_ ? 0 : quote_;
            ++p;
            continue;
        }
        switch (state_) {
        case State::Outside: {
            int length = 1;
            const std::optional<State> next = c == '<' ? opening(p, end, length) : State::Outside;
            if (!next) {
                from = p;
                return true;
            }
            state_ = *next;
            p += length;
            continue;
        }
        case State::Comment:
        case State::Instruction:
            if (endsAt(p, end, state_ == State::Comment ? "-->" : "?>", known)) {
                state_ = State::Outside;
            } else if (!known) {
                from = p;
                return true;
            }
            break;
        case State::Doctype:
            if (c == '"' || c == '\'') {
                quote_ = c;
            } else if (c == '[' || c == '>') {
                // The internal subset begins, or there is none.
                state_ = State::Outside;
            }
            break;
        case State::Attlist:
            if (c == '(') {
                inGroup_ = true;
                values_ = 1;
            } else if (c == ')') {
                inGroup_ = false;
            } else if (c == '|' && inGroup_ && ++values_ > maxAttributesPerElement) {
                from = p;
                return false;
            }
            [[fallthrough]];
        case State::OtherDeclaration:
            if (c == '"' || c == '\'') {
                quote_ = c;
            } else if (c == '>') {
                state_ = State::Outside;
            }
            break;
        }
        ++p;
    }
    from = p;
    return true;
}

class GuardedParse {
public:
    // Takes the context over; a null context is memory that ran out.
    GuardedParse(xmlParserCtxtPtr context, int options, ParseWatcher* watcher);
    ~GuardedParse();
    GuardedParse(const GuardedParse&) = delete;
    GuardedParse& operator=(const GuardedParse&) = delete;

    // Hands the file to a push context in pieces of that size.
    void runInPieces(QIODevice& file, qsizetype pieceSize);
    // Parses what a memory context holds, at once.
    void runWhole();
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
    // An error that libxml2 reports without its parser (a conversion from the file's encoding
    // that failed): the parser is stopped and the place is known only once it returns.
    void failUnplaced(int code, const QString& message);
    int attributeDeclarations = 0;

private:
    qsizetype readPiece(QIODevice& file, std::vector<char>& piece, qsizetype size);
    void feed(const std::vector<char>& piece, qsizetype size, bool last);
    void afterParserReturned(int result);
    void noteDecodedEnd();
    void checkPendingStartTag();
    void checkPendingDeclarations();
    void checkComplete();
    xmlParserInputPtr intactInput() const;

    xmlParserCtxtPtr context_ = nullptr;
    ParseWatcher* watcher_ = nullptr;
    bool failed_ = false;
    bool unplaced_ = false;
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
    // How far the input waiting for the end of the document type declaration was scanned.
    unsigned long declarationsScanned_ = 0;
    PendingDeclarations declarations_;
    // The end of the text decoded so far, where a failed conversion stopped: its offset in the
    // decoded input and its line and column.
    struct Place {
        unsigned long offset = 0;
        int line = 1;
        int column = 1;
    } decodedEnd_;
};

GuardedParse* owner(void* context) {
    return static_cast<GuardedParse*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

// No exception may pass through libxml2's frames: memory that runs out while a callback builds
// its message fails the parse instead.
template <typename Body> void guardedBy(GuardedParse* parse, Body&& body) {
    try {
        body();
    } catch (const std::bad_alloc&) {
        parse->failForMemory();
    }
}

template <typename Body> void guarded(void* context, Body&& body) {
    guardedBy(owner(context), body);
}

void recordError(void* context, xmlErrorPtr error) {
    guarded(context, [&] {
        if (error->level >= XML_ERR_ERROR) {
            const auto* parser = static_cast<const xmlParserCtxt*>(context);
            owner(context)->fail(error->code, reason(parser, *error) + place(error->line, error->int2));
        }
    });
}

// libxml2 reports a failed conversion from the file's encoding to the thread's handler, not to
// the parser's, and goes on with the text converted before it.
void recordUnplacedError(void* parse, xmlErrorPtr error) {
    auto* owner = static_cast<GuardedParse*>(parse);
    guardedBy(owner, [&] {
        if (error->level >= XML_ERR_ERROR) {
            owner->failUnplaced(error->code, error->message == nullptr
                                                 ? QStringLiteral("The file cannot be read in its encoding.")
                                                 : QString::fromUtf8(error->message).trimmed());
        }
    });
}

// While one lives, the thread's errors go to the parse.
class ThreadErrorsTo {
public:
    explicit ThreadErrorsTo(GuardedParse* parse)
        : previous_(xmlStructuredError), previousContext_(xmlStructuredErrorContext) {
        xmlSetStructuredErrorFunc(parse, recordUnplacedError);
    }
    ~ThreadErrorsTo() { xmlSetStructuredErrorFunc(previousContext_, previous_); }
    ThreadErrorsTo(const ThreadErrorsTo&) = delete;
    ThreadErrorsTo& operator=(const ThreadErrorsTo&) = delete;

private:
    xmlStructuredErrorFunc previous_;
    void* previousContext_;
};

QString at(const xmlParserCtxt* context) {
    return place(context->input->line, context->input->col);
}

QString tooManyAttributes(const xmlParserCtxt* context) {
    return QStringLiteral("An element has more than %1 attributes").arg(maxAttributesPerElement) +
           at(context);
}

QString tooManyValues(const xmlParserCtxt* context) {
    return QStringLiteral("An attribute declares more than %1 values").arg(maxAttributesPerElement) +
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

int valueCount(xmlEnumerationPtr values) {
    int count = 0;
    for (; values != nullptr; values = values->next) {
        ++count;
    }
    return count;
}

// libxml2 adds each declared default to every element it names, with a check in quadratic time
// (a thousand defaults over a few thousand empty elements cost seconds), and never puts it
// into the tree: task lists declare none. The number of declarations and of the values of an
// enumeration are bounded as attributes are.
void attributeDeclChecked(void* context, const xmlChar* element, const xmlChar* name, int type, int def,
                          const xmlChar* defaultValue, xmlEnumerationPtr tree) {
    guarded(context, [&] {
        auto* parser = static_cast<xmlParserCtxtPtr>(context);
        QString refusal;
        if (defaultValue != nullptr) {
            refusal = QStringLiteral("The file declares a default value of %1; a task list declares none")
                          .arg(fromXml(name)) +
                      at(parser);
        } else if (++owner(context)->attributeDeclarations > maxAttributesPerElement) {
            refusal = QStringLiteral("More than %1 attributes are declared").arg(maxAttributesPerElement) +
                      at(parser);
        } else if (valueCount(tree) > maxAttributesPerElement) {
            refusal = tooManyValues(parser);
        }
        if (!refusal.isEmpty()) {
            xmlFreeEnumeration(tree);
            owner(context)->fail(XML_ERR_USER_STOP, refusal);
            return;
        }
        xmlSAX2AttributeDecl(context, element, name, type, def, defaultValue, tree);
    });
}

bool holdsAny(const xmlChar* text, const char* characters) {
    return text != nullptr && std::strpbrk(reinterpret_cast<const char*>(text), characters) != nullptr;
}

// Whether the text holds a quote, or ']' and then '>' with only blanks between them.
bool holdsQuoteOrSubsetEnd(const xmlChar* text) {
    for (const xmlChar* c = text; c != nullptr && *c != 0; ++c) {
        if (*c == '"' || *c == '\'') {
            return true;
        }
        if (*c == ']') {
            const xmlChar* next = c + 1;
            while (*next == ' ' || *next == '\t' || *next == '\r' || *next == '\n') {
                ++next;
            }
            if (*next == '>') {
                return true;
            }
        }
    }
    return false;
}

// Fed in pieces, libxml2 finds the end of a document type declaration by looking ahead before
// it parses it: it takes a '>' in an identifier, a ']>' in a comment or an instruction, and a
// quote in an instruction for what they are not, so such a list would load or not depending on
// where its pieces end. Task lists hold no such declarations; they are refused however read.
bool refusedInSubset(void* context, const xmlChar* text) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    if (parser->inSubset == 0 || !holdsQuoteOrSubsetEnd(text)) {
        return false;
    }
    owner(context)->fail(XML_ERR_USER_STOP,
                         QStringLiteral("A comment or instruction in the document type declaration holds "
                                        "a quote or ']>'") +
                             at(parser));
    return true;
}

void commentChecked(void* context, const xmlChar* text) {
    guarded(context, [&] {
        if (!refusedInSubset(context, text)) {
            xmlSAX2Comment(context, text);
        }
    });
}

void instructionChecked(void* context, const xmlChar* target, const xmlChar* data) {
    guarded(context, [&] {
        if (!refusedInSubset(context, data)) {
            xmlSAX2ProcessingInstruction(context, target, data);
        }
    });
}

void internalSubsetChecked(void* context, const xmlChar* name, const xmlChar* publicId,
                           const xmlChar* systemId) {
    guarded(context, [&] {
        if (holdsAny(publicId, ">") || holdsAny(systemId, ">")) {
            owner(context)->fail(
                XML_ERR_USER_STOP,
                QStringLiteral("The document type declaration names an identifier that holds '>'") +
                    at(static_cast<xmlParserCtxtPtr>(context)));
            return;
        }
        xmlSAX2InternalSubset(context, name, publicId, systemId);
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

GuardedParse::GuardedParse(xmlParserCtxtPtr context, int options, ParseWatcher* watcher)
    : context_(context), watcher_(watcher) {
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
    context_->sax->comment = commentChecked;
    context_->sax->processingInstruction = instructionChecked;
    context_->sax->internalSubset = internalSubsetChecked;
    if (watcher_ != nullptr) {
        context_->sax->startElementNs = startElementWatched;
        context_->sax->endElementNs = endElementWatched;
    }
}

GuardedParse::~GuardedParse() {
    xmlFreeDoc(context_->myDoc);
    xmlFreeParserCtxt(context_);
}

void GuardedParse::fail(int code, const QString& message) {
    if (!failed()) {
        failed_ = true;
        failure_ = message;
        failureCode_ = code;
    }
    xmlStopParser(context_);
}

void GuardedParse::failForMemory() {
    failed_ = true;
    failureCode_ = XML_ERR_NO_MEMORY;
    xmlStopParser(context_);
}

void GuardedParse::failUnplaced(int code, const QString& message) {
    if (!failed()) {
        failed_ = true;
        unplaced_ = true;
        failure_ = message;
        failureCode_ = code;
    }
}

void GuardedParse::runInPieces(QIODevice& file, qsizetype pieceSize) {
    if (watcher_ != nullptr) {
        watcher_->begin();
    }
    // The parser tells the encoding from the first four bytes. Each piece is read before the
    // one in hand is fed, so that the last piece goes with the end and a truncated file is
    // reported where its text ends. Only two pieces of the file are ever held.
    std::vector<char> current(static_cast<std::size_t>(std::max<qsizetype>(pieceSize, 4)));
    std::vector<char> next(static_cast<std::size_t>(pieceSize));
    qsizetype size = readPiece(file, current, 4);
    while (!failed()) {
        const qsizetype nextSize = readPiece(file, next, pieceSize);
        const bool last = nextSize == 0;
        feed(current, size, last);
        if (last || failed()) {
            break;
        }
        checkPendingStartTag();
        checkPendingDeclarations();
        std::swap(current, next);
        size = nextSize;
    }
    checkComplete();
}

void GuardedParse::runWhole() {
    if (watcher_ != nullptr) {
        watcher_->begin();
    }
    int result = XML_ERR_OK;
    {
        const ThreadErrorsTo errors(this);
        result = xmlParseDocument(context_);
    }
    afterParserReturned(result);
    checkComplete();
}

qsizetype GuardedParse::readPiece(QIODevice& file, std::vector<char>& piece, qsizetype size) {
    const qint64 read = file.read(piece.data(), size);
    if (read < 0) {
        throw XmlError(QStringLiteral("The file cannot be read: %1").arg(file.errorString()));
    }
    return static_cast<qsizetype>(read);
}

// Every piece's result counts: after a failed conversion libxml2 stops without marking the
// document malformed, and what was read until then would pass for the whole list.
void GuardedParse::feed(const std::vector<char>& piece, qsizetype size, bool last) {
    int result = XML_ERR_OK;
    {
        const ThreadErrorsTo errors(this);
        result = xmlParseChunk(context_, piece.data(), static_cast<int>(size), last ? 1 : 0);
    }
    afterParserReturned(result);
}

void GuardedParse::afterParserReturned(int result) {
    if (unplaced_) {
        // The conversion stopped at the end of the text decoded. Where the parser gave up and
        // let that text go, it had read it up to its own place, or up to the end known before.
        noteDecodedEnd();
        const xmlParserInputPtr input = context_->input;
        if (intactInput() == nullptr && input != nullptr &&
            std::pair(input->line, input->col) > std::pair(decodedEnd_.line, decodedEnd_.column)) {
            decodedEnd_ = {decodedEnd_.offset, input->line, input->col};
        }
        failure_ += place(decodedEnd_.line, decodedEnd_.column);
        unplaced_ = false;
        xmlStopParser(context_);
        return;
    }
    if (result != XML_ERR_OK && !failed()) {
        fail(result, QStringLiteral("The file is not well-formed XML."));
        return;
    }
    noteDecodedEnd();
}

// Null once the parser has stopped and let its input go.
xmlParserInputPtr GuardedParse::intactInput() const {
    const xmlParserInputPtr input = context_->input;
    return input != nullptr && input->buf != nullptr && input->cur != nullptr ? input : nullptr;
}

// Only the text the parser has not consumed yet is counted, each byte once.
void GuardedParse::noteDecodedEnd() {
    const xmlParserInputPtr input = intactInput();
    if (input == nullptr) {
        return;
    }
    const unsigned long cursor = input->consumed + static_cast<unsigned long>(input->cur - input->base);
    if (decodedEnd_.offset < cursor) {
        decodedEnd_ = {cursor, input->line, input->col};
    }
    for (const xmlChar* p = input->base + (decodedEnd_.offset - input->consumed); p < input->end; ++p) {
        if (*p == '\n') {
            ++decodedEnd_.line;
            decodedEnd_.column = 1;
        } else if ((*p & 0xC0) != 0x80) {
            ++decodedEnd_.column;
        }
    }
    decodedEnd_.offset = input->consumed + static_cast<unsigned long>(input->end - input->base);
}

// libxml2 reads a start tag only once its closing '>' has arrived, and then checks its
// attributes for duplicates in quadratic time. The part already read (decoded to UTF-8, so
// this holds whatever the file's encoding) is counted here, so that each piece can add only a
// bounded number of attributes before the count is refused.
void GuardedParse::checkPendingStartTag() {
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

// Before the root element, the input may hold a document type declaration that waits for its
// end; what of it has arrived is scanned as it arrives.
void GuardedParse::checkPendingDeclarations() {
    const xmlParserInputPtr input = intactInput();
    if (failed() || input == nullptr ||
        (context_->instate != XML_PARSER_MISC && context_->instate != XML_PARSER_DTD)) {
        return;
    }
    const unsigned long cursor = input->consumed + static_cast<unsigned long>(input->cur - input->base);
    if (declarationsScanned_ < cursor) {
        declarationsScanned_ = cursor;
        declarations_ = PendingDeclarations();
    }
    const xmlChar* p = input->base + (declarationsScanned_ - input->consumed);
    const bool bounded = declarations_.scan(p, input->end);
    declarationsScanned_ = input->consumed + static_cast<unsigned long>(p - input->base);
    if (!bounded) {
        fail(XML_ERR_USER_STOP, tooManyValues(context_));
    }
}

// A document the parser took for complete: well-formed, ended, read to its last byte, and with
// no bytes left over that the file's encoding could not make a character of.
void GuardedParse::checkComplete() {
    if (failed()) {
        return;
    }
    if (!context_->wellFormed || context_->myDoc == nullptr || context_->disableSAX != 0) {
        fail(XML_ERR_OK, QStringLiteral("The file is not well-formed XML."));
        return;
    }
    const xmlParserInputPtr input = intactInput();
    // Read at once, libxml2 takes a NUL character after the root element for the end.
    if (input != nullptr && input->cur < input->end) {
        fail(XML_ERR_DOCUMENT_END,
             QStringLiteral("Extra content at the end of the document") + place(input->line, input->col));
        return;
    }
    if (input != nullptr && input->buf->raw != nullptr && xmlBufUse(input->buf->raw) > 0) {
        noteDecodedEnd();
        fail(XML_ERR_INVALID_ENCODING, QStringLiteral("The file ends inside a character of its encoding") +
                                           place(decodedEnd_.line, decodedEnd_.column));
    }
}

xmlDocPtr GuardedParse::takeDocument() {
    xmlDocPtr doc = context_->myDoc;
    context_->myDoc = nullptr;
    return doc;
}

// Reads with the standard options; a document that only went beyond the parser's size limits
// is read again without them. The first reading is gone before the second, which would
// otherwise hold two documents at once.
template <typename Read> xmlDocPtr readLiftingSizeLimits(Read read) {
    {
        std::optional<GuardedParse> standard;
        read(standard, standardOptions);
        if (!standard->failed()) {
            return standard->takeDocument();
        }
        if (!standard->hitSizeLimit()) {
            throw XmlError(standard->failure());
        }
    }
    std::optional<GuardedParse> lifted;
    read(lifted, standardOptions | XML_PARSE_HUGE);
    if (lifted->failed()) {
        throw XmlError(lifted->failure());
    }
    return lifted->takeDocument();
}

xmlDocPtr parseInPieces(QIODevice& file, qsizetype pieceSize, ParseWatcher* watcher) {
    const qint64 start = file.pos();
    return readLiftingSizeLimits([&](std::optional<GuardedParse>& parse, int options) {
        if (file.pos() != start && !file.seek(start)) {
            throw XmlError(QStringLiteral("The file cannot be read again: %1").arg(file.errorString()));
        }
        parse.emplace(xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr), options, watcher);
        parse->runInPieces(file, pieceSize);
    });
}

} // namespace

_xmlDoc* parseListFile(QIODevice& file, qsizetype pieceSize) {
    return parseInPieces(file, pieceSize, nullptr);
}

_xmlDoc* parseListFile(QIODevice& file, ParseWatcher& watcher) {
    return parseInPieces(file, defaultPieceSize, &watcher);
}

_xmlDoc* parseListBytesAtOnce(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        throw XmlError(QStringLiteral("Start tag expected, '<' not found"));
    }
    return readLiftingSizeLimits([&](std::optional<GuardedParse>& parse, int options) {
        parse.emplace(xmlCreateMemoryParserCtxt(bytes.constData(), static_cast<int>(bytes.size())), options,
                      nullptr);
        parse->runWhole();
    });
}

bool isLayoutText(const _xmlNode* node) {
    return node->type == XML_TEXT_NODE && isWhitespaceOnly(node->content);
}

} // namespace vexo::xml
