#pragma once

#include <QByteArray>
#include <QString>

namespace vexo {

// Writes the bytes to a temporary file beside the target, flushes it to disk and renames it
// over the target, so that the old file stays byte for byte when anything fails. A device or a
// pipe is written in place.
// Throws FileError with a readable description.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace vexo
