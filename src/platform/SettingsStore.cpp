/*
 * Reads and changes single values of an INI file held as a list of raw byte lines. Both read and
 * write load the whole file anew and let find locate the key, so nothing is cached between calls.
 * Reading passes the part after the first '=' through unescaped; writing puts the output of
 * escaped into the list and saves all of it. The two conversions must stay each other's inverse,
 * or a stored text comes back changed.
 */
#include "platform/SettingsStore.h"

#include "platform/AtomicFile.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>
#include <optional>
#include <string_view>

namespace vexo {

namespace {

// A file that cannot be opened gives an empty list, so read then falls back.
QList<QByteArray> readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QList<QByteArray> lines = file.readAll().split('\n');
    // A final newline leaves an empty last piece after the split. It is dropped here because write
    // adds that newline back; otherwise the file would grow by a blank line at each write.
    if (!lines.isEmpty() && lines.constLast().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

bool isSection(const QByteArray& line, const QByteArray& section) {
    const QByteArray trimmed = line.trimmed();
    // A lone "[" fails the second test, so the length given to sliced is never negative.
    return trimmed.startsWith('[') && trimmed.endsWith(']') &&
           trimmed.sliced(1, trimmed.size() - 2) == section;
}

bool isKey(const QByteArray& line, const QByteArray& key) {
    const qsizetype equals = line.indexOf('=');
    // The first '=' ends the key, so a value may itself hold one; a line that starts with '=' has
    // no key.
    return equals > 0 && line.first(equals).trimmed() == key;
}

// Where the key's line is in its section (-1: none), and where the section ends (-1: no such
// section).
struct Place {
    qsizetype keyLine = -1;
    qsizetype sectionEnd = -1;
};

Place find(const QList<QByteArray>& lines, const QByteArray& section, const QByteArray& key) {
    Place place;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray trimmed = lines[i].trimmed();
        if (trimmed.startsWith('[')) {
            inSection = isSection(trimmed, section);
        } else if (inSection && !trimmed.isEmpty()) {
            // Blank lines don't move the end, so a new key lands before the gap to the next
            // section: for "[a]", "x=1", "", "[b]" the end of section a is 2.
            place.sectionEnd = i + 1;
            // The first of duplicate keys wins, for reading and writing alike.
            if (place.keyLine < 0 && !trimmed.startsWith(';') && isKey(trimmed, key)) {
                place.keyLine = i;
            }
        }
        // Gives a section that has only its header an end, right below that header.
        if (inSection && place.sectionEnd < 0) {
            place.sectionEnd = i + 1;
        }
    }
    return place;
}

// The value of a digit in base 8 or 16, or -1.
int digitValue(char16_t c, int base) {
    const int value = c >= u'0' && c <= u'9'   ? c - u'0'
                      : c >= u'a' && c <= u'f' ? c - u'a' + 10
                      : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                               : -1;
    // The base check also turns away digits too large for it: '9' is 9, which is no octal digit.
    return value < base ? value : -1;
}

bool isHexDigit(char16_t c) {
    return digitValue(c, 16) >= 0;
}

// Reads the digits of a numeric escape from `i` on, in the given base; `i` ends on the last.
char16_t escapedCode(const QString& text, qsizetype& i, int base) {
    char16_t code = 0;
    while (i < text.size() && digitValue(text[i].unicode(), base) >= 0) {
        code = static_cast<char16_t>(code * base + digitValue(text[i].unicode(), base));
        ++i;
    }
    // Steps back onto the last digit because the caller's loop advances once more. For "\x41" the
    // code is 4 * 16 + 1 = 65, and i rests on the '1'.
    --i;
    return code;
}

char16_t escapedLetter(char16_t c) {
    static constexpr std::u16string_view letters = u"abfnrtv";
    static constexpr std::u16string_view codes = u"\a\b\f\n\r\t\v";
    // The two strings run in parallel. A character not listed stands for itself, which is how an
    // escaped backslash or quote is decoded.
    const std::size_t i = letters.find(c);
    return i == std::u16string_view::npos ? c : codes[i];
}

// The text of a value as QSettings reads it, or nothing for a value that is no plain text: a
// list (an unquoted comma) or an encoded value ("@Variant(...)", "@ByteArray(...)").
std::optional<QString> unescaped(const QByteArray& raw) {
    const QString text = QString::fromUtf8(raw.trimmed());
    QString value;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u'\\' && i + 1 < text.size()) {
            const char16_t next = text[++i].unicode();
            if (next == u'x') {
                ++i;
                value += QChar(escapedCode(text, i, 16));
            } else if (digitValue(next, 8) >= 0) {
                value += QChar(escapedCode(text, i, 8));
            } else {
                value += QChar(escapedLetter(next));
            }
        } else if (!quoted && c == u',') {
            return std::nullopt;
        } else if (!quoted && c == u';') {
            break;
        } else {
            value += QChar(c);
        }
    }
    // A doubled '@' marks a plain text that begins with one, so this test must come before the one
    // for encoded values.
    if (value.startsWith(u"@@")) {
        return value.sliced(1);
    }
    if (value.startsWith(u'@')) {
        return std::nullopt;
    }
    return value;
}

QByteArray hexEscape(char16_t c) {
    return "\\x" + QByteArray::number(c, 16);
}

// The value as QSettings writes a text.
QByteArray escaped(const QString& value) {
    const QString text = value.startsWith(u'@') ? u'@' + value : value;
    // Unquoted, a comma would read as a list, a semicolon would cut the value off, and spaces at
    // either end would be trimmed.
    const bool quoted = text.contains(u',') || text.contains(u';') || text.contains(u'=') ||
                        (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    QString out;
    bool afterHexEscape = false;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // The reader takes as many hex digits as follow, so a hex digit right after an escape is
        // escaped too: code 1 and then 'a' become "\x1\x61", since "\x1a" would read back as a
        // single character.
        const bool hexDigitAfterEscape = afterHexEscape && isHexDigit(c);
        afterHexEscape = false;
        if (c == u'\\' || c == u'"') {
            out += u'\\' + ch;
        } else if (c == u'\t' || c == u'\n' || c == u'\r') {
            // Line breaks must not reach the file raw, as they would split the value over two
            // lines.
            out += c == u'\t' ? u"\\t" : c == u'\n' ? u"\\n" : u"\\r";
        } else if (c < 0x20 || hexDigitAfterEscape) {
            out += QString::fromLatin1(hexEscape(c));
            afterHexEscape = true;
        } else {
            out += ch;
        }
    }
    return (quoted ? u'"' + out + u'"' : out).toUtf8();
}

} // namespace

IniSettingsStore::IniSettingsStore(QString iniPath) : path_(std::move(iniPath)) {}

QString IniSettingsStore::userFile(const QString& applicationName) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + applicationName +
           u'/' + applicationName + QStringLiteral(".ini");
}

QString IniSettingsStore::read(const QString& section, const QString& key, const QString& fallback) const {
    const QList<QByteArray> lines = readLines(path_);
    const QByteArray name = key.toUtf8();
    const Place place = find(lines, section.toUtf8(), name);
    if (place.keyLine < 0) {
        return fallback;
    }
    const QByteArray& line = lines[place.keyLine];
    // isKey has made sure that the line holds an '='. An empty value reads as empty text, not as
    // the fallback.
    return unescaped(line.sliced(line.indexOf('=') + 1)).value_or(fallback);
}

void IniSettingsStore::write(const QString& section, const QString& key, const QString& value) {
    QList<QByteArray> lines = readLines(path_);
    const QByteArray name = key.toUtf8();
    const QByteArray line = name + '=' + escaped(value);
    const Place place = find(lines, section.toUtf8(), name);
    if (place.keyLine >= 0) {
        lines[place.keyLine] = line;
    } else if (place.sectionEnd >= 0) {
        lines.insert(place.sectionEnd, line);
    } else {
        // A blank line sets the new section apart from what precedes it; an empty file starts with
        // the header directly.
        if (!lines.isEmpty()) {
            lines.append(QByteArray());
        }
        lines.append('[' + section.toUtf8() + ']');
        lines.append(line);
    }
    try {
        QDir().mkpath(QFileInfo(path_).absolutePath());
        writeFileAtomically(path_, lines.join('\n') + '\n');
    } catch (const Error&) {
        // Only the folder to start the next dialog in is lost.
    }
}

} // namespace vexo
