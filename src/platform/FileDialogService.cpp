#include "platform/FileDialogService.h"

#include <QFileInfo>

namespace vexo {

QString FileDialogResult::folder() const {
    if (fileName.endsWith(fileTitle)) {
        return fileName.left(fileName.size() - fileTitle.size());
    }
    return QFileInfo(fileName).absolutePath() + u'/';
}

} // namespace vexo
