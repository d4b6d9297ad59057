#pragma once

#include <QString>
#include <optional>

namespace vexo {

struct Credentials {
    QString login;
    QString password;
};

// The login and password for a host from a .netrc file, read as ftp and curl read it: the
// entry of its "machine", else the "default" entry wherever it stands; tokens quoted with
// double quotes may hold blanks, a backslash takes the next character as it is, a "#" in
// place of a keyword comments out the rest of the line, and "macdef" bodies (up to the next
// empty line) hold no entries. Nothing when the file does not exist or names neither. A file
// that cannot be read, or that other users could read or change, throws FileError.
std::optional<Credentials> netrcCredentials(const QString& path, const QString& host);

} // namespace vexo
