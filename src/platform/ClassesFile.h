#pragma once

#include <QString>
#include <QStringList>

namespace vexo {

// Reads at most maxLines lines of a small text file: UTF-8 when the bytes are valid UTF-8,
// else ISO-8859-1; lines end with CR LF or LF. An unreadable file gives no lines.
QStringList readTextLines(const QString& path, int maxLines);

} // namespace vexo
