#pragma once

#include <QCryptographicHash>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace vexo {

// What tells one version of a file from another without reading it: a file put in its place
// by a rename has another inode, a rewrite in place changes its size or its modification time.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    // Nanoseconds since the epoch, as fine as the file system keeps it.
    qint64 modified = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The digest kept of a version of a file, which tells apart what the identity cannot (a rewrite
// in place within the file system's time resolution).
inline constexpr QCryptographicHash::Algorithm versionDigestAlgorithm = QCryptographicHash::Blake2b_256;

// The identity of the file the path names now, symbolic links followed; nothing when there is
// none (or it cannot be reached).
std::optional<FileIdentity> fileIdentityOf(const QString& path);
// The identity of an open file.
std::optional<FileIdentity> fileIdentityOf(int fd);

// True when both paths name one existing file, however they are spelt: through "./", "..",
// another folder's path, a symbolic or a hard link. Used to keep a command from writing over
// its own input.
bool isSameFile(const QString& first, const QString& second);

} // namespace vexo
