/*
 * Answers whether a path can be read by checking its type first, since opening a pipe could block.
 */
#include "platform/mdFiles.h"

#include <QFile>
#include <QFileInfo>

namespace vexo::mdFiles {

bool fileExists(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    file.close();
    return true;
}

} // namespace vexo::mdFiles
