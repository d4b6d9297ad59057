#include "document/RecoveryStore.h"

#include "platform/Clock.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace vexo {

namespace {

const QString copySuffix = QStringLiteral(".recovery.xml");
constexpr QFile::Permissions userOnly = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions userOnlyFolder = userOnly | QFile::ExeOwner;

QString absoluteListPath(const QString& listPath) {
    return QDir::cleanPath(QFileInfo(listPath).absoluteFilePath());
}

// The list path a copy's file name stands for, or an empty text for a file that is no copy.
QString listPathOfCopy(const QString& fileName) {
    if (!fileName.endsWith(copySuffix)) {
        return QString();
    }
    const QString listPath = QUrl::fromPercentEncoding(fileName.chopped(copySuffix.size()).toUtf8());
    return QDir::isAbsolutePath(listPath) ? listPath : QString();
}

// Creates a missing folder readable by the user only, as the state folder's convention asks.
void makeUserFolder(const QString& path) {
    if (QFileInfo(path).isDir()) {
        return;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!QDir().mkdir(path, userOnlyFolder) && !QFileInfo(path).isDir()) {
        throw FileError(QStringLiteral("The folder %1 cannot be created.").arg(path));
    }
}

// Renames the file to NAME.unreadable (or .unreadable2, ...) and returns where it is now.
QString setAside(const QString& path) {
    QString target = path + QStringLiteral(".unreadable");
    for (int n = 2; QFileInfo::exists(target); ++n) {
        target = path + QStringLiteral(".unreadable%1").arg(n);
    }
    return QFile::rename(path, target) ? target : path;
}

} // namespace

RecoveryStore::RecoveryStore(const QString& stateHome)
    : stateHome_(stateHome), folder_(QDir(stateHome).filePath(QStringLiteral("vexotodo/recovery"))) {}

QString RecoveryStore::userStateHome() {
    const QString configured = qEnvironmentVariable("XDG_STATE_HOME");
    if (QDir::isAbsolutePath(configured)) {
        return configured;
    }
    return QDir::homePath() + QStringLiteral("/.local/state");
}

QString RecoveryStore::copyPathFor(const QString& listPath) const {
    QString name = absoluteListPath(listPath);
    name.replace(u'%', QStringLiteral("%25")).replace(u'/', QStringLiteral("%2F"));
    return QDir(folder_).filePath(name + copySuffix);
}

void RecoveryStore::write(const QString& listPath, const xml::Document& document) const {
    makeUserFolder(stateHome_);
    makeUserFolder(QFileInfo(folder_).absolutePath());
    makeUserFolder(folder_);
    const QString copyPath = copyPathFor(listPath);
    document.saveUnchecked(copyPath);
    // A save keeps the permissions of the file it replaces; the first copy gets them here.
    if (!QFile::setPermissions(copyPath, userOnly)) {
        throw FileError(QStringLiteral("The file %1 cannot be made private.").arg(copyPath));
    }
}

void RecoveryStore::remove(const QString& listPath) const {
    QFile copy(copyPathFor(listPath));
    if (!copy.exists()) {
        return;
    }
    if (!copy.remove()) {
        throw FileError(
            QStringLiteral("The file %1 cannot be deleted: %2").arg(copy.fileName(), copy.errorString()));
    }
    // Without a copy left, the program leaves nothing behind in the state folder.
    QDir().rmdir(folder_);
    QDir().rmdir(QFileInfo(folder_).absolutePath());
}

std::optional<RecoveryCopy> RecoveryStore::pendingCopyFor(const QString& listPath) const {
    return pendingCopyAt(copyPathFor(listPath), absoluteListPath(listPath));
}

std::vector<RecoveryCopy> RecoveryStore::pendingCopies() const {
    std::vector<RecoveryCopy> copies;
    const QDir folder(folder_);
    for (const QString& name : folder.entryList({QStringLiteral("*") + copySuffix}, QDir::Files)) {
        const QString listPath = listPathOfCopy(name);
        if (listPath.isEmpty()) {
            continue;
        }
        if (std::optional<RecoveryCopy> copy = pendingCopyAt(folder.filePath(name), listPath)) {
            copies.push_back(std::move(*copy));
        }
    }
    std::sort(copies.begin(), copies.end(),
              [](const RecoveryCopy& a, const RecoveryCopy& b) { return a.written > b.written; });
    return copies;
}

std::optional<RecoveryCopy> RecoveryStore::pendingCopyAt(const QString& copyPath,
                                                         const QString& listPath) const {
    const QFileInfo copy(copyPath);
    if (!copy.isFile()) {
        return std::nullopt;
    }
    const QFileInfo list(listPath);
    if (list.exists() && list.lastModified() >= copy.lastModified()) {
        return std::nullopt;
    }
    return RecoveryCopy{copyPath, listPath, copy.lastModified()};
}

xml::Document RecoveryStore::read(const RecoveryCopy& copy) const {
    xml::Document document;
    if (!document.load(copy.path)) {
        const QString keptAt = setAside(copy.path);
        throw xml::XmlError(QStringLiteral("The recovery copy of %1 cannot be read: %2\nIt is kept as %3.")
                                .arg(copy.listPath, document.lastError(), keptAt));
    }
    return document;
}

QString restoreQuestion(const RecoveryCopy& copy, const Clock& clock) {
    return QStringLiteral("Unsaved changes of ") + copy.listPath + QStringLiteral(" from ") +
           clock.shortDateTime(copy.written.toLocalTime()) + QStringLiteral(" were found. Restore them?");
}

} // namespace vexo
