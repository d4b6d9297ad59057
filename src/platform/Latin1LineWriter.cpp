#include "platform/Latin1LineWriter.h"

#include "platform/AtomicFile.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <utility>

namespace vexo {

namespace {

constexpr char32_t invalidCodePoint = 0xFFFFFFFF;
// The longest form of one character: a reference such as "&#1114111;".
constexpr std::size_t longestCharacter = 10;

// One UTF-8 sequence starting at a byte >= 0x80; advances p past it.
char32_t decodeUtf8(const unsigned char*& p, const unsigned char* end) {
    const unsigned char lead = *p++;
    int continuation = 0;
    char32_t codePoint = 0;
    if ((lead & 0xE0) == 0xC0) {
        continuation = 1;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        continuation = 2;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        continuation = 3;
        codePoint = lead & 0x07;
    } else {
        return invalidCodePoint;
    }
    for (; continuation > 0; --continuation) {
        if (p == end || (*p & 0xC0) != 0x80) {
            return invalidCodePoint;
        }
        codePoint = (codePoint << 6) | (*p++ & 0x3F);
    }
    return codePoint > 0x10FFFF ? invalidCodePoint : codePoint;
}

// The number of ASCII bytes at the start of [p, end), eight at a time: most task texts are
// plain ASCII and go out unchanged.
std::size_t asciiRun(const unsigned char* p, const unsigned char* end) {
    const unsigned char* q = p;
    for (std::uint64_t word = 0; end - q >= 8; q += 8) {
        std::memcpy(&word, q, sizeof word);
        if ((word & 0x8080808080808080ULL) != 0) {
            break;
        }
    }
    while (q < end && *q < 0x80) {
        ++q;
    }
    return q - p;
}

} // namespace

Latin1LineWriter::Latin1LineWriter(QString path, Unmappable unmappable)
    : path_(std::move(path)), buffer_(initialBufferSize), unmappable_(unmappable) {}

char* Latin1LineWriter::grow(std::size_t n) {
    if (buffer_.size() >= flushSize) {
        writeBuffer();
    }
    if (used_ + n > buffer_.size()) {
        buffer_.resize(std::max(2 * buffer_.size(), used_ + n));
    }
    return buffer_.data() + used_;
}

// The file is opened with the first piece, so that a writer that fails before it leaves no
// temporary file.
void Latin1LineWriter::writeBuffer() {
    if (!file_) {
        file_.emplace(path_);
    }
    file_->write(QByteArrayView(buffer_.data(), static_cast<qsizetype>(used_)));
    used_ = 0;
}

void Latin1LineWriter::writeLine(QStringView line) {
    append(line);
    endLine();
}

void Latin1LineWriter::append(QStringView text) {
    char* const start = space(text.size() * longestCharacter);
    char* out = start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 256) {
            *out++ = static_cast<char>(c.unicode());
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // A character beyond the BMP is one character, not one per UTF-16 half.
            out = appendUnmappable(out, QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            out = appendUnmappable(out, c.isSurrogate() ? invalidCodePoint : c.unicode());
        }
    }
    used_ += out - start;
}

void Latin1LineWriter::appendUtf8(QByteArrayView text) {
    // No character takes more bytes here than longestCharacter per byte of its UTF-8 form.
    char* const start = space(text.size() * longestCharacter);
    char* out = start;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        const std::size_t run = asciiRun(p, end);
        std::memcpy(out, p, run);
        out += run;
        p += run;
        if (p == end) {
            break;
        }
        const char32_t codePoint = decodeUtf8(p, end);
        if (codePoint < 256) {
            *out++ = static_cast<char>(codePoint);
        } else {
            out = appendUnmappable(out, codePoint);
        }
    }
    used_ += out - start;
}

char* Latin1LineWriter::appendUnmappable(char* out, char32_t codePoint) const {
    // Half a surrogate pair or a broken sequence names no character.
    if (unmappable_ == Unmappable::QuestionMark || codePoint == invalidCodePoint) {
        *out++ = '?';
        return out;
    }
    *out++ = '&';
    *out++ = '#';
    out = std::to_chars(out, out + 7, static_cast<std::uint32_t>(codePoint)).ptr;
    *out++ = ';';
    return out;
}

void Latin1LineWriter::close() {
    writeBuffer();
    file_->commit();
    file_.reset();
}

} // namespace vexo
