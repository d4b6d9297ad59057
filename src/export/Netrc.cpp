#include "export/Netrc.h"

#include "platform/Error.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace vexo {

namespace {

QStringList tokens(const QString& text) {
    QStringList words;
    // A macro definition runs to the next empty line and holds no entries.
    bool inMacro = false;
    for (const QString& line : text.split(u'\n')) {
        if (inMacro) {
            inMacro = !line.trimmed().isEmpty();
            continue;
        }
        const QStringList lineWords =
            line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (!lineWords.isEmpty() && lineWords.front().startsWith(u'#')) {
            continue;
        }
        inMacro = lineWords.contains(QStringLiteral("macdef"));
        words += inMacro ? lineWords.mid(0, lineWords.indexOf(QStringLiteral("macdef"))) : lineWords;
    }
    return words;
}

} // namespace

std::optional<Credentials> netrcCredentials(const QString& path, const QString& host) {
    QFile file(path);
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    }
    const QStringList words = tokens(QString::fromUtf8(file.readAll()));
    std::optional<Credentials> machine;
    std::optional<Credentials> fallback;
    std::optional<Credentials>* current = nullptr;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        const QString next = words.value(i + 1);
        if (word == u"machine") {
            current = next.compare(host, Qt::CaseInsensitive) == 0 && !machine ? &machine : nullptr;
            if (current != nullptr) {
                machine.emplace();
            }
            ++i;
        } else if (word == u"default") {
            current = fallback ? nullptr : &fallback;
            if (current != nullptr) {
                fallback.emplace();
            }
        } else if (word == u"login" || word == u"password" || word == u"account" || word == u"port") {
            if (current != nullptr && word == u"login") {
                (*current)->login = next;
            } else if (current != nullptr && word == u"password") {
                (*current)->password = next;
            }
            ++i;
        }
    }
    return machine ? machine : fallback;
}

} // namespace vexo
