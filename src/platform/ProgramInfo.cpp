/*
 * Joins the version macros into text and asks QCoreApplication for the executable's place, which
 * needs a live application object.
 */
#include "platform/ProgramInfo.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace vexo {

QString versionText() {
    return QStringLiteral("%1.%2.%3").arg(VEXO_VERSION_MAJOR).arg(VEXO_VERSION_MINOR).arg(VEXO_VERSION_PATCH);
}

QString QtProgramInfo::applicationDir() const {
    return QCoreApplication::applicationDirPath();
}

QString QtProgramInfo::applicationName() const {
    // Only the last suffix goes: "a.b.exe" gives "a.b".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

} // namespace vexo
