#pragma once

#include <QString>

namespace vexo::mdFiles {

// True when the path names a regular file that can be opened for reading. Folders, devices,
// pipes and unreadable files give false; nothing is reported and nothing blocks.
bool fileExists(const QString& path);

} // namespace vexo::mdFiles
