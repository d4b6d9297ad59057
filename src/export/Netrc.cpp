/*
 * Walks a .netrc text keyword by keyword and collects the login and password for one host.
 * readPrivateFile opens, checks and decodes the file, then netrcCredentials pulls tokens from a
 * Tokens reader whose position only moves forward. Two slots are filled on the way, one for the
 * host and one for the default, and current points at the slot that takes the next values. The
 * choice falls at the end, since either entry may come first.
 */
#include "export/Netrc.h"

#include "platform/Error.h"

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexo {

namespace {

// Reads tokens from the text, one at a time.
class Tokens {
public:
    // Keeps a reference, so the text must outlive the reader.
    explicit Tokens(const QString& text) : text_(text) {}

    // The next token, or nothing at the end.
    std::optional<QString> next() {
        skipBlanks();
        if (at_ >= text_.size()) {
            return std::nullopt;
        }
        QString token;
        if (text_.at(at_) == u'"') {
            for (++at_; at_ < text_.size() && text_.at(at_) != u'"'; ++at_) {
                appendEscaped(token);
            }
            // Without a closing quote this puts at_ one past the size, which the tests with >= and
            // < still take as the end.
            ++at_; // the closing quote
            return token;
        }
        for (; at_ < text_.size() && !text_.at(at_).isSpace(); ++at_) {
            appendEscaped(token);
        }
        return token;
    }

    void skipRestOfLine() {
        const qsizetype end = text_.indexOf(u'\n', at_);
        at_ = end < 0 ? text_.size() : end + 1;
    }

    // A macro body runs from the line after "macdef NAME" to the next empty line.
    void skipMacroBody() {
        skipRestOfLine();
        while (at_ < text_.size()) {
            const qsizetype end = text_.indexOf(u'\n', at_);
            const QStringView line = QStringView(text_).sliced(at_, (end < 0 ? text_.size() : end) - at_);
            at_ = end < 0 ? text_.size() : end + 1;
            if (line.trimmed().isEmpty()) {
                return;
            }
        }
    }

private:
    void skipBlanks() {
        while (at_ < text_.size() && text_.at(at_).isSpace()) {
            ++at_;
        }
    }

    void appendEscaped(QString& token) {
        if (text_.at(at_) == u'\\' && at_ + 1 < text_.size()) {
            ++at_;
        }
        token.append(text_.at(at_));
    }

    const QString& text_;
    qsizetype at_ = 0;
};

// The file's text, once it is known to be the user's own: a password in a file that others
// can read is no secret, and one that others can change could send it anywhere.
QString readPrivateFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throw FileError(
            QStringLiteral("Cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    QFile file;
    // Once open, the QFile closes the descriptor however the function ends; only a failed open has
    // to close it by hand.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        throw FileError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    }
    struct stat status {};
    // Asks the open descriptor, not the path, so the checks hold for the very file read below even
    // if the path is replaced meanwhile.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        throw FileError(QStringLiteral("Cannot read %1: it is not a file.").arg(path));
    }
    // A single group or other bit is enough to refuse the file: 0640 fails, 0600 and 0400 pass.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 || status.st_uid != ::geteuid()) {
        throw FileError(QStringLiteral("%1 holds passwords but other users can read or change it: make it "
                                       "yours alone with \"chmod 600 %1\".")
                            .arg(path));
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even after a failure; only the error state tells a cut text
    // from a whole one.
    if (file.error() != QFileDevice::NoError) {
        throw FileError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    }
    return QString::fromUtf8(bytes);
}

} // namespace

std::optional<Credentials> netrcCredentials(const QString& path, const QString& host) {
    if (!QFile::exists(path)) {
        return std::nullopt;
    }
    const QString text = readPrivateFile(path);
    Tokens tokens(text);
    std::optional<Credentials> machine;
    std::optional<Credentials> fallback;
    // The entry being read, when it is the first for this host or the first default.
    std::optional<Credentials>* current = nullptr;
    while (const std::optional<QString> keyword = tokens.next()) {
        if (keyword->startsWith(u'#')) {
            tokens.skipRestOfLine();
        } else if (*keyword == u"machine") {
            const QString name = tokens.next().value_or(QString());
            // With current null, another host's entry or a repeated one is still parsed, but its
            // values are dropped.
            current = name.compare(host, Qt::CaseInsensitive) == 0 && !machine ? &machine : nullptr;
            if (current != nullptr) {
                machine.emplace();
            }
        } else if (*keyword == u"default") {
            current = fallback ? nullptr : &fallback;
            if (current != nullptr) {
                fallback.emplace();
            }
        } else if (*keyword == u"macdef") {
            tokens.next();
            tokens.skipMacroBody();
        } else if (*keyword == u"login" || *keyword == u"password" || *keyword == u"account" ||
                   *keyword == u"port") {
            // Taken even for values that are not kept; otherwise an account called "login" would
            // be read as the next keyword.
            const QString value = tokens.next().value_or(QString());
            if (current != nullptr && *keyword == u"login") {
                (*current)->login = value;
            } else if (current != nullptr && *keyword == u"password") {
                (*current)->password = value;
            }
        }
    }
    // A machine entry wins even when it lacks a login or password: the gap stays empty and is not
    // filled from the default.
    return machine ? machine : fallback;
}

} // namespace vexo
