#pragma once

#include "platform/Error.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vexo {

// A folder that others could put files or links into, or that is itself a link.
class FolderRefused : public FileError {
public:
    using FileError::FileError;
};

// A chain of folders of the user's own below a base folder (base/a/b), each reached without
// following a symbolic link and held open, so that whatever is done in the innermost one stays
// there even when a path on the way is swapped meanwhile. Each folder of the chain must belong
// to the user and be writable by the user alone; it is created that way when missing. Files
// in it are created, read, renamed and removed by name, never through a link. The base is the
// user's own choice of folder and is followed as given.
class PrivateFolder {
public:
    // Opens the chain, creating its missing folders (and the base) readable by the user only
    // when create is true; nothing when a folder is missing and create is false. Throws
    // FolderRefused for a folder that is a link, belongs to someone else or is writable by
    // group or others, and FileError when a folder cannot be opened or created.
    static std::optional<PrivateFolder> open(const QString& base, const QStringList& chain, bool create);

    PrivateFolder(PrivateFolder&& other) noexcept;
    PrivateFolder& operator=(PrivateFolder&& other) noexcept;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    ~PrivateFolder();

    QString path() const { return path_; }
    QString filePath(const QString& name) const;
    // How the temporary files of replaceFile begin in the process `pid`, so that what a process
    // ended in the middle of a write left behind can be told and removed.
    static QString temporaryPrefixOf(qint64 pid);

    struct FileStatus {
        qint64 size = 0;
        QDateTime modified;
    };
    // The names of the regular files in the folder; links and other kinds are left out.
    QStringList fileNames() const;
    // The file's size and time when it is a regular file (not a link).
    std::optional<FileStatus> status(const QString& name) const;

    // The regular file opened for reading; a link, a missing file or another kind of file
    // throws FileError.
    std::unique_ptr<QFile> openForReading(const QString& name) const;
    // Writes a new file readable by the user only under a temporary name, flushes it to disk,
    // renames it over `name` (a link there is replaced, not followed) and flushes the folder.
    // `write` fills the open file and throws on failure; the old file then stays as it was.
    void replaceFile(const QString& name, const std::function<void(QFile&)>& write) const;
    // Opens the file of that name, creating it readable by the user only, and takes an
    // exclusive lock on it without waiting; it lasts while the returned file is open (and ends
    // with the process, however it ends). Nothing when another open file holds the lock.
    std::unique_ptr<QFile> lockFile(const QString& name) const;
    // Whether another open file holds the lock of lockFile on the file of that name.
    bool isLocked(const QString& name) const;
    // Renames a file over another, or to a free name; throws FileError.
    void rename(const QString& from, const QString& to) const;
    // Renames a file to a name that is free; false when the new name is taken.
    bool renameToFreeName(const QString& from, const QString& to) const;
    // Removes the file (or a link) of that name; false when there is none. Throws FileError.
    bool removeFile(const QString& name) const;
    // Removes the innermost folder and then the folders of the chain that this leaves empty;
    // a folder that still holds anything stays.
    void removeIfEmpty();

private:
    PrivateFolder(QString path, std::vector<int> chainFds, QStringList chain);

    int fd() const { return fds_.back(); }
    void closeAll();

    QString path_;
    // The base's descriptor first, then each folder of the chain.
    std::vector<int> fds_;
    QStringList chain_;
};

} // namespace vexo
