#pragma once

#include <QString>
#include <optional>

namespace vexo {

struct Credentials {
    QString login;
    QString password;
};

// The login and password for a host from a .netrc file: the entry of its "machine", else the
// "default" entry. Nothing when the file does not exist or names neither. A file that exists
// but cannot be read throws FileError.
std::optional<Credentials> netrcCredentials(const QString& path, const QString& host);

} // namespace vexo
