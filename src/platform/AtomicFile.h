#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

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
    void commit();

private:
    QString path_;
    std::unique_ptr<QFileDevice> file_;
};

// The whole file in one piece.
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
