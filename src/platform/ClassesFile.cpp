/*
 * Reads the start of a text file, decodes it and cuts it into a limited number of lines without
 * their line ends.
 */
#include "platform/ClassesFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace vexo {

namespace {

// classes.dat holds six short lines; anything larger is not read whole.
constexpr qint64 maxBytes = 1 << 20;

QString decode(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        return QString::fromLatin1(bytes);
    }
    return text;
}

} // namespace

QStringList readTextLines(const QString& path, int maxLines) {
    if (!QFileInfo(path).isFile()) {
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList lines = decode(file.read(maxBytes)).split(u'\n');
    // A final LF leaves an empty last piece: "a\nb\n" splits into "a", "b" and "", which is two
    // lines. Only one piece is dropped, so a blank line before it stays.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    if (lines.size() > maxLines) {
        lines.erase(lines.begin() + maxLines, lines.end());
    }
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
    }
    return lines;
}

} // namespace vexo
