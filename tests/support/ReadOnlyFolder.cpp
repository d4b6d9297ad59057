/*
 * Makes a folder unwritable for the lifetime of an object. Mode bits alone do not stop a process
 * holding CAP_DAC_OVERRIDE, such as root, so that capability is dropped as well and raised again
 * on destruction.
 */
#include "support/ReadOnlyFolder.h"

#include <QFile>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vexo::test {

namespace {

bool readCapabilities(__user_cap_header_struct& header, __user_cap_data_struct (&data)[2]) {
    header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool setOverride(bool on) {
    __user_cap_header_struct header{};
    __user_cap_data_struct data[2]{};
    if (!readCapabilities(header, data)) {
        return false;
    }
    // The capability's number is below 32, so its bit lies in the first of the two data words.
    const unsigned bit = 1u << CAP_DAC_OVERRIDE;
    const bool had = (data[0].effective & bit) != 0;
    if (on) {
        // Only a permitted capability can be made effective again; dropping it leaves the
        // permitted set alone.
        data[0].effective |= (data[0].permitted & bit);
    } else {
        data[0].effective &= ~bit;
    }
    // True only if the flag really changed, so the destructor does not raise a capability that was
    // not effective before.
    return syscall(SYS_capset, &header, data) == 0 && had != on;
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString& path) : path_(path) {
    ::chmod(QFile::encodeName(path).constData(), 0555);
    droppedOverride_ = setOverride(false);
}

ReadOnlyFolder::~ReadOnlyFolder() {
    if (droppedOverride_) {
        setOverride(true);
    }
    ::chmod(QFile::encodeName(path_).constData(), 0755);
}

// Tries to create a file instead of reading the mode, and removes it if that succeeds.
bool ReadOnlyFolder::isEffective() const {
    const QByteArray probe = QFile::encodeName(path_ + QStringLiteral("/.probe"));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) {
        return true;
    }
    ::close(fd);
    ::unlink(probe.constData());
    return false;
}

} // namespace vexo::test
