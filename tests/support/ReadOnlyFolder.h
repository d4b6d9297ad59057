#pragma once

#include <QString>

namespace vexo::test {

// A folder that this process cannot write into, even when the tests run as root: the folder
// is made read-only and, while the object lives, the process gives up its right to override
// file permissions (CAP_DAC_OVERRIDE), taking it back afterwards.
class ReadOnlyFolder {
public:
    // Makes `path` (an existing folder) read-only.
    explicit ReadOnlyFolder(const QString& path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // True when writing into the folder really fails now (tests assert it first).
    bool isEffective() const;

private:
    QString path_;
    bool droppedOverride_ = false;
};

} // namespace vexo::test
