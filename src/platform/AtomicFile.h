#pragma once

#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QFileDevice;

namespace vexo {

// Writes a file piece by piece into a temporary file beside the target; commit() flushes it to
// disk and renames it over the target, so that the old file stays byte for byte when anything
// fails or the writer goes without a commit; then it flushes the folder that holds the target
// (the real one, when the path is a symbolic link). A device or a pipe is written in place.
// Throws FileError with a readable description; when only the folder's flush fails, the file
// has been replaced and the description says so.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(QByteArrayView bytes);
    // beforeRename runs once the new file is on disk, just before it replaces the target: it may
    // throw to stop the save, which then leaves the target as it is. The result is the identity
    // of the file now at the target (nothing for a device or a pipe).
    std::optional<FileIdentity> commit(const std::function<void()>& beforeRename = {});

private:
    QString path_;
    std::unique_ptr<QFileDevice> file_;
};

// The whole file in one piece.
void writeFileAtomically(const QString& path, QByteArrayView bytes);

// Flushes what was written to an open file or folder to the disk: 0 on success, else -1 with
// errno set.
using DiskFlush = int (*)(int fd);

// While one lives, saves flush through the given function instead of fdatasync (the file) and
// fsync (its folder), so that a test can see what is flushed and make a flush fail.
class DiskFlushOverride {
public:
    explicit DiskFlushOverride(DiskFlush flush);
    ~DiskFlushOverride();
    DiskFlushOverride(const DiskFlushOverride&) = delete;
    DiskFlushOverride& operator=(const DiskFlushOverride&) = delete;

private:
    DiskFlush previous_;
};

} // namespace vexo
