#include "platform/Latin1LineWriter.h"

#include "platform/XmlDocument.h"

#include <QFileInfo>

namespace vexo {

namespace {

constexpr qsizetype flushThreshold = 1 << 16;

[[noreturn]] void fail(const QFile& file, const QString& reason) {
    throw xml::XmlError(QStringLiteral("The file %1 cannot be written: %2").arg(file.fileName(), reason));
}

} // namespace

Latin1LineWriter::Latin1LineWriter(const QString& path) : file_(path) {
    if (QFileInfo(path).isDir()) {
        fail(file_, QStringLiteral("it is a folder."));
    }
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(file_, file_.errorString());
    }
    buffer_.reserve(flushThreshold + 1024);
}

Latin1LineWriter::~Latin1LineWriter() {
    if (file_.isOpen()) {
        try {
            close();
        } catch (const xml::XmlError&) {
            // Reached only while another failure is already being reported.
        }
    }
}

void Latin1LineWriter::writeLine(QStringView line) {
    const qsizetype start = buffer_.size();
    buffer_.resize(start + line.size() + 2);
    char* out = buffer_.data() + start;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c.unicode() < 256) {
            *out++ = static_cast<char>(c.unicode());
            continue;
        }
        // A character beyond the BMP is one character: one '?', not one per UTF-16 half.
        if (c.isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
            ++i;
        }
        *out++ = '?';
    }
    *out++ = '\r';
    *out++ = '\n';
    buffer_.resize(out - buffer_.data());
    if (buffer_.size() >= flushThreshold) {
        flush();
    }
}

void Latin1LineWriter::flush() {
    if (!buffer_.isEmpty() && file_.write(buffer_) != buffer_.size()) {
        buffer_.clear();
        fail(file_, file_.errorString());
    }
    buffer_.clear();
}

void Latin1LineWriter::close() {
    try {
        flush();
    } catch (...) {
        file_.close();
        throw;
    }
    if (!file_.flush()) {
        const QString reason = file_.errorString();
        file_.close();
        fail(file_, reason);
    }
    file_.close();
}

} // namespace vexo
