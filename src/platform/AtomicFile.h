#pragma once

#include <QByteArray>
#include <QString>

namespace vexo {

// Writes the bytes to a temporary file beside the target, flushes it to disk and renames it
// over the target, so that the old file stays byte for byte when anything fails; then flushes
// the folder that holds the target (the real one, when the path is a symbolic link). A device
// or a pipe is written in place.
// Throws FileError with a readable description.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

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
