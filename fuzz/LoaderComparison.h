#pragma once

#include <QByteArray>
#include <stdexcept>

namespace vexo::fuzz {

// The reading of a list file in pieces and libxml2's parse of the same bytes at once disagree:
// one of them failed alone, or they gave different trees.
class LoaderMismatch : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Pieces of a few bytes, a size for each length of input, so that the fuzzer meets every border.
qsizetype tinyPieceSize(const QByteArray& bytes);

// Reads the bytes in pieces of that size and all at once, both with the loader's options and
// refusals; throws LoaderMismatch unless both fail or both give the same tree.
void compareWithWholeParse(const QByteArray& bytes, qsizetype pieceSize);

} // namespace vexo::fuzz
