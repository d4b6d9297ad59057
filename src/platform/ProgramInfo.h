#pragma once

#include <QString>

namespace vexo {

// The main window's caption and the start of every dialog's caption.
inline const QString applicationTitle = QStringLiteral("VexoTODO");

// The version as the command lines print it: major.minor.revision.
QString versionText();

// The executable's folder and name and the program's version.
class ProgramInfo {
public:
    virtual ~ProgramInfo() = default;
    // The folder that holds the executable, without a trailing separator.
    virtual QString applicationDir() const = 0;
    // The executable's file name without its extension; settings are stored under it.
    virtual QString applicationName() const = 0;
    virtual int versionMajor() const { return VEXO_VERSION_MAJOR; }
    virtual int versionMinor() const { return VEXO_VERSION_MINOR; }
    virtual int versionRevision() const { return VEXO_VERSION_PATCH; }

    // A file beside the executable.
    QString pathBesideExecutable(const QString& fileName) const { return applicationDir() + u'/' + fileName; }
};

class QtProgramInfo : public ProgramInfo {
public:
    QString applicationDir() const override;
    QString applicationName() const override;
};

} // namespace vexo
