#include "platform/ProgramInfo.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace vexo {

QString QtProgramInfo::applicationDir() const {
    return QCoreApplication::applicationDirPath();
}

QString QtProgramInfo::applicationName() const {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

} // namespace vexo
