#include "export/IcalExport.h"

#include "document/TaskIdentity.h"
#include "document/TaskListDocument.h"
#include "document/mdStringMask.h"
#include "export/ExportSupport.h"
#include "model/CategoryTable.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <string>

namespace vexo {

namespace ical {

namespace {

constexpr qsizetype maxLineOctets = 75;

bool isUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

QByteArray utcText(const QDateTime& moment) {
    return moment.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

// The text up to its first line break.
QByteArrayView firstLine(QByteArrayView text) {
    static const QByteArray marker = mdStringMask::lineBreakMarker.toLatin1();
    qsizetype end = text.size();
    for (const QByteArrayView lineEnd :
         {QByteArrayView(marker), QByteArrayView("\r"), QByteArrayView("\n")}) {
        const qsizetype at = text.indexOf(lineEnd);
        if (at >= 0 && at < end) {
            end = at;
        }
    }
    return text.first(end);
}

std::optional<QDate> dayOf(QByteArrayView digits, qsizetype monthDigits) {
    const int year = digits.first(4).toInt();
    const int month = digits.sliced(4, monthDigits).toInt();
    const int day = digits.sliced(4 + monthDigits).toInt();
    if (!QDate::isValid(year, month, day)) {
        return std::nullopt;
    }
    return QDate(year, month, day);
}

// The day of a new-task stamp: year, month and day without padding (eight digits are read
// as year, month and day of two digits each, padded or not).
std::optional<QDate> newTaskDay(QByteArrayView digits) {
    if (digits.size() == 6) {
        return dayOf(digits, 1);
    }
    if (digits.size() == 8) {
        return dayOf(digits, 2);
    }
    // Seven digits: one of month and day has two, and as nothing is padded that one is at
    // least 10. A stamp both ways can read names no single day.
    const bool shortMonth = digits.at(5) != '0' && dayOf(digits, 1).has_value();
    const bool longMonth = digits.at(4) != '0' && dayOf(digits, 2).has_value();
    if (shortMonth == longMonth) {
        return std::nullopt;
    }
    return dayOf(digits, shortMonth ? 1 : 2);
}

} // namespace

namespace {

// The output of the writers below: a QByteArray for a single component, a std::string for the
// pieces of a file, whose appends cost less.
void put(QByteArray& out, QByteArrayView bytes) {
    out.append(bytes);
}

void put(std::string& out, QByteArrayView bytes) {
    out.append(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

template <typename Out> void appendLine(Out& out, QByteArrayView name, QByteArrayView value) {
    // Most lines fit: they go out as they are, without a copy of the line.
    if (name.size() + 1 + value.size() <= maxLineOctets) {
        put(out, name);
        put(out, ":");
        put(out, value);
        put(out, "\r\n");
        return;
    }
    QByteArray line;
    line.reserve(name.size() + 1 + value.size());
    line.append(name).append(':').append(value);
    qsizetype from = 0;
    qsizetype room = maxLineOctets;
    while (line.size() - from > room) {
        qsizetype cut = from + room;
        while (cut > from && isUtf8Continuation(line.at(cut))) {
            --cut;
        }
        put(out, QByteArrayView(line).sliced(from, cut - from));
        put(out, "\r\n ");
        from = cut;
        room = maxLineOctets - 1; // the continuation's leading space counts
    }
    put(out, QByteArrayView(line).sliced(from));
    put(out, "\r\n");
}

} // namespace

void appendContentLine(QByteArray& out, QByteArrayView name, QByteArrayView value) {
    appendLine(out, name, value);
}

QByteArray escapeText(QByteArrayView utf8) {
    QByteArray escaped;
    appendEscapedText(escaped, utf8);
    return escaped;
}

namespace {

// The octets that a TEXT value escapes, drops or looks at twice (the line-break marker).
constexpr std::array<bool, 256> specialInText = [] {
    std::array<bool, 256> special{};
    for (int c = 0; c < 0x20; ++c) {
        special[c] = true;
    }
    for (const char c : {'\\', ';', ',', '<', '\x7F'}) {
        special[static_cast<unsigned char>(c)] = true;
    }
    return special;
}();

bool isSpecialInText(char c) {
    return specialInText[static_cast<unsigned char>(c)];
}

template <typename Out> void appendEscaped(Out& out, QByteArrayView utf8) {
    static const QByteArray marker = mdStringMask::lineBreakMarker.toLatin1();
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (!isSpecialInText(c)) {
            continue;
        }
        // The characters that need nothing go out in runs.
        put(out, utf8.sliced(plainFrom, i - plainFrom));
        plainFrom = i + 1;
        switch (c) {
        case '\\':
        case ';':
        case ',':
            put(out, "\\");
            put(out, QByteArrayView(&c, 1));
            break;
        case '\r':
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') {
                ++i;
                plainFrom = i + 1;
            }
            put(out, "\\n");
            break;
        case '\n':
            put(out, "\\n");
            break;
        case '<':
            if (utf8.sliced(i).startsWith(marker)) {
                put(out, "\\n");
                i += marker.size() - 1;
                plainFrom = i + 1;
            } else {
                put(out, QByteArrayView(&c, 1));
            }
            break;
        case '\t':
            put(out, QByteArrayView(&c, 1));
            break;
        default:
            break; // other control characters, which TEXT cannot hold
        }
    }
    put(out, utf8.sliced(plainFrom));
}

} // namespace

void appendEscapedText(QByteArray& out, QByteArrayView utf8) {
    appendEscaped(out, utf8);
}

namespace {

bool allDigits(QByteArrayView text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number(QByteArrayView digits) {
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// What a stamp names: a moment (the build form) or the start of a day (the new-task form). The
// forms are matched as the patterns ^(\d{8})(\d{6})_\d{4,}$ and ^\d{6,8}$ match them, whose $
// also takes a final line feed.
struct StampMoment {
    QDate date;
    std::optional<QTime> time; // none: the start of the day
};

std::optional<StampMoment> stampMoment(QByteArrayView stamp) {
    const QByteArrayView body = stamp.endsWith('\n') ? stamp.chopped(1) : stamp;
    if (body.size() >= 19 && body[14] == '_' && allDigits(body.first(14)) && allDigits(body.sliced(15))) {
        const int year = number(body.first(4));
        const int month = number(body.sliced(4, 2));
        const int day = number(body.sliced(6, 2));
        const int hour = number(body.sliced(8, 2));
        const int minute = number(body.sliced(10, 2));
        const int second = number(body.sliced(12, 2));
        if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second)) {
            return std::nullopt;
        }
        return StampMoment{QDate(year, month, day), QTime(hour, minute, second)};
    }
    if (body.size() >= 6 && body.size() <= 8 && allDigits(body)) {
        if (const std::optional<QDate> day = newTaskDay(stamp)) {
            return StampMoment{*day, std::nullopt};
        }
    }
    return std::nullopt;
}

constexpr qint64 unixEpochDay = 2440588; // 1970-01-01

void writeDigits(char* out, int value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// yyyyMMddTHHmmssZ of a UTC moment given as a day and the seconds into it; nothing for a year
// that does not take four digits.
std::optional<QByteArray> utcText(QDate day, int seconds) {
    if (day.year() < 1 || day.year() > 9999) {
        return std::nullopt;
    }
    QByteArray text(16, Qt::Uninitialized);
    writeDigits(text.data(), day.year(), 4);
    writeDigits(text.data() + 4, day.month(), 2);
    writeDigits(text.data() + 6, day.day(), 2);
    text[8] = 'T';
    writeDigits(text.data() + 9, seconds / 3600, 2);
    writeDigits(text.data() + 11, seconds / 60 % 60, 2);
    writeDigits(text.data() + 13, seconds % 60, 2);
    text[15] = 'Z';
    return text;
}

} // namespace

QByteArrayView CreationTimes::utcOf(QByteArrayView stamp) {
    const std::optional<StampMoment> moment = stampMoment(stamp);
    if (!moment) {
        return {};
    }
    const Day& day = dayOf(moment->date);
    if (!moment->time) {
        return day.startUtc;
    }
    constexpr qint64 secondsPerDay = 24 * 3600;
    const qint64 local = (moment->date.toJulianDay() - unixEpochDay) * secondsPerDay +
                         moment->time->msecsSinceStartOfDay() / 1000;
    const qint64 utc = local - utcOffsetAt(day, local);
    const qint64 utcDay = utc >= 0 ? utc / secondsPerDay : (utc - secondsPerDay + 1) / secondsPerDay;
    const std::optional<QByteArray> text =
        utcText(QDate::fromJulianDay(unixEpochDay + utcDay), static_cast<int>(utc - utcDay * secondsPerDay));
    last_ = text ? *text : utcText(QDateTime::fromSecsSinceEpoch(utc, Qt::UTC));
    return last_;
}

// On a day whose offset changes, a local time may occur twice (the clocks go back) or not at all
// (they go forward): the first occurrence counts, and a time that does not occur has the offset
// before the change, as calendar programs read local times.
int CreationTimes::utcOffsetAt(const Day& day, qint64 local) {
    if (day.before == day.after) {
        return day.before;
    }
    const auto fits = [&](int offset) {
        return QDateTime::fromSecsSinceEpoch(local - offset).offsetFromUtc() == offset;
    };
    const bool underBefore = fits(day.before);
    const bool underAfter = fits(day.after);
    if (underBefore && underAfter) {
        return std::max(day.before, day.after); // the earlier moment
    }
    return underAfter && !underBefore ? day.after : day.before;
}

const CreationTimes::Day& CreationTimes::dayOf(QDate date) {
    const auto known = days_.constFind(date.toJulianDay());
    if (known != days_.cend()) {
        return *known;
    }
    // The offsets at the day's first and last second; on almost every day they are the same,
    // and every moment of it is its local time less that offset.
    const QDateTime start = date.startOfDay();
    const qint64 firstSecond = (date.toJulianDay() - unixEpochDay) * 24 * 3600;
    const Day day{utcText(start), offsetAtLocal(firstSecond), offsetAtLocal(firstSecond + 24 * 3600 - 1)};
    return *days_.insert(date.toJulianDay(), day);
}

// The offset from UTC of a local moment that is no more than a day from a change: the offset
// of the UTC moment it would be under the offset of the UTC moment of the same digits.
int CreationTimes::offsetAtLocal(qint64 local) {
    const int guess = QDateTime::fromSecsSinceEpoch(local).offsetFromUtc();
    return QDateTime::fromSecsSinceEpoch(local - guess).offsetFromUtc();
}

QByteArrayView priorityOf(QByteArrayView taskClass) {
    if (taskClass == "A") {
        return "1";
    }
    if (taskClass == "B" || taskClass == "C") {
        return "5";
    }
    if (taskClass == "D") {
        return "9";
    }
    return {};
}

std::optional<QDateTime> creationTime(QByteArrayView stamp) {
    const std::optional<StampMoment> moment = stampMoment(stamp);
    if (!moment) {
        return std::nullopt;
    }
    return moment->time ? QDateTime(moment->date, *moment->time) : moment->date.startOfDay();
}

namespace {

// The VTODO of one visible task, appended to out.
class TodoWriter {
public:
    TodoWriter(const CategoryTable& categories, const Clock& clock, const TaskIdentity::SetAside* identities)
        : stamp_(utcText(QDateTime(clock.currentDate(), clock.currentTime()))), looks_(categories),
          identities_(identities) {}

    // The task's identifier, as the component names it.
    QByteArrayView identifierOf(const exportSupport::ExportedTask& task) {
        if (identities_ != nullptr) {
            const QByteArrayView derived = identities_->identifierOf(task.task, derivedText_);
            if (!derived.isEmpty()) {
                return derived;
            }
        }
        if (task.identifier.isEmpty()) {
            throw xml::XmlError(QStringLiteral("Task %1 has no identifier.").arg(task.number));
        }
        return task.identifier;
    }

    template <typename Out>
    void append(Out& out, const exportSupport::ExportedTask& task, QByteArrayView identifier) {
        put(out, "BEGIN:VTODO\r\n");
        appendText(out, "UID", identifier);
        appendLine(out, "DTSTAMP", stamp_);
        if (const QByteArrayView created = created_.utcOf(task.creationDate); !created.isEmpty()) {
            appendLine(out, "CREATED", created);
        }
        appendText(out, "SUMMARY", firstLine(task.description));
        appendText(out, "DESCRIPTION", task.description);
        if (task.categoryId != noCategory_) {
            appendText(out, "CATEGORIES", looks_.look(task.categoryId).captionUtf8);
        }
        if (const QByteArrayView priority = priorityOf(task.taskClass); !priority.isEmpty()) {
            appendLine(out, "PRIORITY", priority);
        }
        if (task.taskClass == classLetters::doneByte) {
            appendLine(out, "STATUS", "COMPLETED");
            appendLine(out, "PERCENT-COMPLETE", "100");
        } else {
            appendLine(out, "STATUS", "NEEDS-ACTION");
        }
        put(out, "END:VTODO\r\n");
    }

private:
    template <typename Out> void appendText(Out& out, QByteArrayView name, QByteArrayView text) {
        escaped_.clear(); // keeps the buffer of the previous value
        appendEscaped(escaped_, text);
        // Readers drop an empty text property, and complain.
        if (escaped_.empty()) {
            return;
        }
        appendLine(out, name, QByteArrayView(escaped_.data(), static_cast<qsizetype>(escaped_.size())));
    }

    const QByteArray stamp_;
    const QByteArray noCategory_ = CategoryTable::noCategoryId.toLatin1();
    exportSupport::CategoryLooks looks_;
    const TaskIdentity::SetAside* identities_;
    CreationTimes created_;
    TaskIdentity::Text derivedText_{};
    std::string escaped_;
};

const char calendarStart[] = "BEGIN:VCALENDAR\r\n"
                             "VERSION:2.0\r\n"
                             "PRODID:-//VexoTODO//NONSGML VexoTODO//EN\r\n"
                             "CALSCALE:GREGORIAN\r\n";
const char calendarEnd[] = "END:VCALENDAR\r\n";

// The file goes out in pieces of about this size, as the other writers write theirs.
constexpr std::size_t pieceSize = 1 << 20;

} // namespace

std::vector<Todo> visibleTodos(const xml::Document& listDOM, const CategoryTable& categories,
                               const Clock& clock, const TaskIdentity::SetAside* identities) {
    const xml::Node root = listDOM.requireChild(tags::root);
    TodoWriter writer(categories, clock, identities);
    std::vector<Todo> todos;
    exportSupport::forEachVisibleTask(root, exportSupport::CreationDate::Read, [&](const auto& task) {
        const QByteArrayView identifier = writer.identifierOf(task);
        Todo todo{identifier.toByteArray(), {}};
        writer.append(todo.component, task, identifier);
        todos.push_back(std::move(todo));
    });
    return todos;
}

QByteArray calendar(QByteArrayView components) {
    QByteArray out;
    out.reserve(components.size() + 128);
    out.append(calendarStart);
    out.append(components);
    out.append(calendarEnd);
    return out;
}

} // namespace ical

ExportResult exportIcal(const xml::Document& exportDOM, const CategoryTable& categories,
                        const QString& targetPath, const Clock& clock,
                        const TaskIdentity::SetAside* identities) {
    return exportResultOf([&] {
        const xml::Node root = exportDOM.requireChild(tags::root);
        ical::TodoWriter writer(categories, clock, identities);
        AtomicFileWriter file(targetPath);
        std::string piece;
        piece.reserve(ical::pieceSize + (1 << 16));
        piece.append(ical::calendarStart);
        exportSupport::forEachVisibleTask(root, exportSupport::CreationDate::Read, [&](const auto& task) {
            writer.append(piece, task, writer.identifierOf(task));
            if (piece.size() >= ical::pieceSize) {
                file.write(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
                piece.clear();
            }
        });
        piece.append(ical::calendarEnd);
        file.write(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
        file.commit();
    });
}

} // namespace vexo
