/*
 * Converts the line breaks of description text to and from a marker by literal, case-sensitive
 * replacement on a by-value copy, so the caller's string stays unchanged and a lower-case marker
 * is left alone.
 */
#include "document/mdStringMask.h"

namespace vexo::mdStringMask {

namespace {

QString replaced(QString text, const QString& from, const QString& to) {
    return text.replace(from, to, Qt::CaseSensitive);
}

} // namespace

QString maskLineBreaks(const QString& text) {
    return replaced(text, QStringLiteral("\r\n"), lineBreakMarker);
}

QString unmaskLineBreaks(const QString& text) {
    return replaced(text, lineBreakMarker, QStringLiteral("\r\n"));
}

QString escapeLineBreaks(const QString& text) {
    return replaced(text, lineBreakMarker, QStringLiteral("\\n"));
}

} // namespace vexo::mdStringMask
