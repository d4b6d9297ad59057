/*
 * Derives the folder and a completed name from the path and title of a file dialog's result.
 */
#include "platform/FileDialogService.h"

#include <QFileInfo>

namespace vexo {

QString FileDialogResult::folder() const {
    if (fileName.endsWith(fileTitle)) {
        // "/a/b.xml" with the title "b.xml" gives "/a/".
        return fileName.left(fileName.size() - fileTitle.size());
    }
    return QFileInfo(fileName).absolutePath() + u'/';
}

void FileDialogResult::addSuffixIfNone(const QString& suffix) {
    if (QFileInfo(fileName).suffix().isEmpty()) {
        fileName += u'.' + suffix;
        fileTitle += u'.' + suffix;
    }
}

} // namespace vexo
