#pragma once

#include "platform/AtomicFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <optional>
#include <vector>

namespace vexo {

// Writes single-byte (ISO-8859-1) text line by line, each line ending with CR LF, into a file
// that it creates or replaces. Characters outside ISO-8859-1 become one '?' each, or numeric
// character references (&#8364;) for a page that can hold them.
// The lines go into a temporary file beside the target, which close() renames over it, as a
// list is saved: a writer that fails or is never closed leaves an older file as it was.
// Failures throw FileError.
class Latin1LineWriter {
public:
    enum class Unmappable { QuestionMark, CharacterReference };

    explicit Latin1LineWriter(QString path, Unmappable unmappable = Unmappable::QuestionMark);
    Latin1LineWriter(const Latin1LineWriter&) = delete;
    Latin1LineWriter& operator=(const Latin1LineWriter&) = delete;

    void writeLine(QStringView line);

    // A line made of pieces, so that loops over many lines need not build each line first;
    // endLine() ends it.
    void append(QStringView text);
    // Text that is ISO-8859-1 already, such as fixed ASCII texts.
    void appendLatin1(QByteArrayView text) {
        std::copy_n(text.data(), text.size(), space(text.size()));
        used_ += text.size();
    }
    // A fixed text: its length is known here, so the copy needs no call.
    template <std::size_t N> void appendLatin1(const char (&literal)[N]) {
        appendLatin1(QByteArrayView(literal, N - 1));
    }
    void appendUtf8(QByteArrayView text);
    void endLine() {
        char* out = space(2);
        out[0] = '\r';
        out[1] = '\n';
        used_ += 2;
    }

    // Writes the file; a failure to reach it is reported here.
    void close();

private:
    // Small files (the build stamp) need no more; large ones grow the buffer up to the size at
    // which it goes to the file.
    static constexpr std::size_t initialBufferSize = 1 << 14;
    static constexpr std::size_t flushSize = 1 << 20;

    // Room for n more bytes at the end of the buffer.
    char* space(std::size_t n) { return used_ + n <= buffer_.size() ? buffer_.data() + used_ : grow(n); }
    char* grow(std::size_t n);
    char* appendUnmappable(char* out, char32_t codePoint) const;
    void writeBuffer();

    QString path_;
    std::optional<AtomicFileWriter> file_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    Unmappable unmappable_;
};

} // namespace vexo
