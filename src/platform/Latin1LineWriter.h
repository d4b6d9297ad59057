#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace vexo {

// Writes single-byte (ISO-8859-1) text line by line, each line ending with CR LF, into a file
// that it creates or replaces. Characters outside ISO-8859-1 become one '?' each; callers
// that want another form (character references) convert before writing.
// What was written before a failure stays in the file. Failures throw xml::XmlError.
class Latin1LineWriter {
public:
    explicit Latin1LineWriter(const QString& path);
    ~Latin1LineWriter();
    Latin1LineWriter(const Latin1LineWriter&) = delete;
    Latin1LineWriter& operator=(const Latin1LineWriter&) = delete;

    void writeLine(QStringView line);
    // Flushes and closes; a failure to reach the file is reported here.
    void close();

private:
    void flush();

    QFile file_;
    QByteArray buffer_;
};

} // namespace vexo
