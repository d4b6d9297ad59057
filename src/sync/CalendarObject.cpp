#include "sync/CalendarObject.h"

namespace vexo::calendarObject {

namespace {

// One content line, unfolded: its name in upper case, its value after the first ':' outside
// quotes, and the physical lines it came on.
struct ContentLine {
    QByteArray name;
    QByteArray value;
    QByteArray raw;
};

// Splits the object into content lines; line ends become CR LF.
QList<ContentLine> contentLines(QByteArrayView object) {
    QList<ContentLine> lines;
    QByteArray unfolded;
    // Parses a line only once its continuations are joined, since a fold may fall inside the name
    // or the value. For CATEGORIES;X="a:b":c the quoted colon is passed over, giving the name
    // CATEGORIES and the value c.
    const auto finish = [&] {
        if (lines.isEmpty() || unfolded.isNull()) {
            return;
        }
        ContentLine& line = lines.back();
        bool quoted = false;
        qsizetype colon = -1;
        qsizetype nameEnd = -1;
        for (qsizetype i = 0; i < unfolded.size() && colon < 0; ++i) {
            const char c = unfolded.at(i);
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && c == ':') {
                colon = i;
            } else if (!quoted && c == ';' && nameEnd < 0) {
                nameEnd = i;
            }
        }
        // Without parameters the name runs to the colon, or over the whole line if there is no
        // colon; the value is then empty.
        if (nameEnd < 0 || (colon >= 0 && nameEnd > colon)) {
            nameEnd = colon < 0 ? unfolded.size() : colon;
        }
        line.name = unfolded.first(nameEnd).trimmed().toUpper();
        line.value = colon < 0 ? QByteArray() : unfolded.sliced(colon + 1);
        unfolded = QByteArray();
    };
    qsizetype from = 0;
    while (from < object.size()) {
        qsizetype end = object.indexOf('\n', from);
        const qsizetype next = end < 0 ? object.size() : end + 1;
        if (end < 0) {
            end = object.size();
        }
        QByteArrayView physical = object.sliced(from, end - from);
        if (physical.endsWith('\r')) {
            physical.chop(1);
        }
        from = next;
        // The leading space or tab is left out of the joined text but stays in raw, so the fold
        // survives copying.
        if ((physical.startsWith(' ') || physical.startsWith('\t')) && !lines.isEmpty()) {
            unfolded.append(physical.sliced(1));
            lines.back().raw.append(physical).append("\r\n");
            continue;
        }
        finish();
        if (physical.isEmpty()) {
            continue;
        }
        lines.append({{}, {}, physical.toByteArray() + "\r\n"});
        unfolded = physical.toByteArray();
    }
    finish();
    return lines;
}

// The TEXT values of a list value (CATEGORIES), split at the commas that are not escaped.
QStringList textList(QByteArrayView value) {
    QStringList values;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= value.size(); ++i) {
        if (i < value.size() && value.at(i) == '\\') {
            // Steps over the escaped character: a\,b,c gives the two values "a,b" and "c".
            ++i;
        } else if (i == value.size() || value.at(i) == ',') {
            values << unescapeText(value.sliced(start, i - start));
            start = i + 1;
        }
    }
    return values;
}

} // namespace

QString unescapeText(QByteArrayView value) {
    QByteArray text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        char c = value.at(i);
        // A backslash that ends the value has nothing to escape and is kept.
        if (c == '\\' && i + 1 < value.size()) {
            c = value.at(++i);
            if (c == 'n' || c == 'N') {
                c = '\n';
            }
        }
        text.append(c);
    }
    return QString::fromUtf8(text);
}

std::optional<Todo> readTodo(QByteArrayView object) {
    Todo todo;
    int depth = 0;
    bool inTodo = false;
    for (const ContentLine& line : contentLines(object)) {
        if (line.name == "BEGIN") {
            if (!inTodo && line.value.trimmed().toUpper() == "VTODO") {
                inTodo = true;
                depth = 0;
            } else if (inTodo) {
                ++depth;
            }
            continue;
        }
        if (line.name == "END" && inTodo) {
            // Only the END at depth 0 closes the VTODO; reading stops there, so a later VTODO is
            // ignored.
            if (depth == 0) {
                break;
            }
            --depth;
            continue;
        }
        if (!inTodo || depth > 0) {
            continue;
        }
        if (line.name == "UID") {
            todo.uid = unescapeText(line.value);
        } else if (line.name == "SUMMARY") {
            todo.summary = unescapeText(line.value);
        } else if (line.name == "DESCRIPTION") {
            todo.description = unescapeText(line.value);
        } else if (line.name == "STATUS") {
            todo.status = QString::fromUtf8(line.value.trimmed().toUpper());
        } else if (line.name == "PRIORITY") {
            // toInt gives 0 for text that is not a number.
            todo.priority = line.value.trimmed().toInt();
        } else if (line.name == "CATEGORIES") {
            // CATEGORIES may occur on several lines, so the values add up; for the other
            // properties the last line wins.
            todo.categories += textList(line.value);
        } else if (line.name == "CREATED") {
            todo.created = line.value.trimmed();
        }
    }
    if (!inTodo || todo.uid.isEmpty()) {
        return std::nullopt;
    }
    return todo;
}

// Names are compared exactly with upper-cased ones, so replacedNames must be in upper case. The
// new lines are inserted as given and must bring their own line ends.
QByteArray withProperties(QByteArrayView object, const QList<QByteArray>& replacedNames,
                          QByteArrayView newLines) {
    QByteArray out;
    out.reserve(object.size() + newLines.size());
    int depth = 0;
    bool inTodo = false;
    bool done = false;
    for (const ContentLine& line : contentLines(object)) {
        if (!done && line.name == "BEGIN") {
            if (!inTodo && line.value.trimmed().toUpper() == "VTODO") {
                inTodo = true;
            } else if (inTodo) {
                ++depth;
            }
        } else if (!done && inTodo && line.name == "END") {
            if (depth == 0) {
                // The new lines go in just before the END of the first VTODO; done then lets
                // everything after it through unchanged.
                out.append(newLines);
                done = true;
            } else {
                --depth;
            }
        } else if (!done && inTodo && depth == 0 && replacedNames.contains(line.name)) {
            // Skipping the entry drops its folded continuations too, as raw holds them all.
            continue;
        }
        out.append(line.raw);
    }
    return out;
}

} // namespace vexo::calendarObject
