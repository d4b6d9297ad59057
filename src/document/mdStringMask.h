#pragma once

#include <QString>

// The line-break coding of task descriptions: a CR LF of the entry's text is stored as "</BR>".
namespace vexo::mdStringMask {

inline const QString lineBreakMarker = QStringLiteral("</BR>");

// Every CR LF pair becomes "</BR>"; a lone CR or LF stays.
QString maskLineBreaks(const QString& text);
// Every "</BR>" becomes CR LF.
QString unmaskLineBreaks(const QString& text);
// Every "</BR>" becomes backslash and "n", the line-break escape of iCalendar text.
QString escapeLineBreaks(const QString& text);

} // namespace vexo::mdStringMask
