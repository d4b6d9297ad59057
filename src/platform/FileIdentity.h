#pragma once

#include <QString>

namespace vexo {

// True when both paths name one existing file, however they are spelt: through "./", "..",
// another folder's path, a symbolic or a hard link. Used to keep a command from writing over
// its own input.
bool isSameFile(const QString& first, const QString& second);

} // namespace vexo
