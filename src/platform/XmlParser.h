#pragma once

#include <QtGlobal>

class QByteArray;
class QIODevice;

struct _xmlDoc;
struct _xmlNode;

namespace vexo::xml {

// The most attributes (namespace declarations included) that one element of a list may have.
// Real lists have a handful; libxml2 checks duplicates in quadratic time, so a start tag with
// hundreds of thousands of them would hold the program for minutes.
inline constexpr int maxAttributesPerElement = 1000;

// The size of the pieces in which a file is handed to the parser: a start tag with too many
// attributes, or a declaration with too many values, is refused while it is still being read.
inline constexpr qsizetype defaultPieceSize = 64 * 1024;

// Parses a list file into a new libxml2 document that the caller owns. The file is read and
// parsed piece by piece, so that the document is all that grows with its size; a file that
// cannot be read is an XmlError. Whitespace-only text between elements is layout and is not
// kept; a whitespace-only value of a leaf element stays.
// Any error of the parser on any piece, a failed conversion from the file's encoding among
// them, is a failed parse (never a partial document): it throws XmlError with the parser's
// reason and its line and column. So is a file that would cost time or memory out of
// proportion to its size: one that declares entities or attribute defaults, an element with
// more than maxAttributesPerElement attributes, more namespaces in scope, attribute
// declarations or values of one enumeration than that. A document that only exceeds the
// parser's size limits (a text of more than 10 MB, as a long pasted description gives) is read
// again without them: with no entity declared, nothing in it can be amplified, so its cost
// stays in proportion to its size.
_xmlDoc* parseListFile(QIODevice& file, qsizetype pieceSize = defaultPieceSize);

// Told of each element as the parser builds the tree, so that the finished parts can be looked
// at and freed at once: a caller that only checks a file then never holds its whole tree.
class ParseWatcher {
public:
    virtual ~ParseWatcher() = default;
    // A reading of the file begins; the file is read a second time after a size limit.
    virtual void begin() = 0;
    // The element's start tag has been read, its attributes are in place. The watcher may free
    // the children of the element's parent that come before it (not at the document's level).
    virtual void started(_xmlNode* element) = 0;
    // The element has ended and its subtree is final. The watcher may free its children.
    virtual void ended(_xmlNode* element) = 0;
};

// parseListFile, telling the watcher of every element.
_xmlDoc* parseListFile(QIODevice& file, ParseWatcher& watcher);

// The same reading of bytes held in memory (the same options, refusals and layout), parsed by
// libxml2 all at once: what a reading in pieces must agree with, whatever the pieces.
_xmlDoc* parseListBytesAtOnce(const QByteArray& bytes);

// Whether the node is whitespace-only text, which the parser drops where it stands between
// elements.
bool isLayoutText(const _xmlNode* node);

} // namespace vexo::xml
