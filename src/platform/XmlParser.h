#pragma once

class QIODevice;

struct _xmlDoc;

namespace vexo::xml {

// The most attributes (namespace declarations included) that one element of a list may have.
// Real lists have a handful; libxml2 checks duplicates in quadratic time, so a start tag with
// hundreds of thousands of them would hold the program for minutes.
inline constexpr int maxAttributesPerElement = 1000;

// Parses a list file into a new libxml2 document that the caller owns. The file is read and
// parsed piece by piece, so that the document is all that grows with its size; a file that
// cannot be read is an XmlError. Whitespace-only text between elements is layout and is not
// kept; a whitespace-only value of a leaf element stays.
// Any error of the parser is a failed parse (never a partial document): it throws XmlError
// with the parser's reason and its line and column. So is a file that would cost time or
// memory out of proportion to its size: one that declares entities, an element with more than
// maxAttributesPerElement attributes, more namespaces in scope or attribute declarations than
// that. A document that only exceeds the parser's size limits (a text of more than 10 MB, as
// a long pasted description gives) is read again without them: with no entity declared,
// nothing in it can be amplified, so its cost stays in proportion to its size.
_xmlDoc* parseListFile(QIODevice& file);

} // namespace vexo::xml
