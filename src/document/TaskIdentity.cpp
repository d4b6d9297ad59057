#include "document/TaskIdentity.h"

#include "document/TaskListDocument.h"

#include <QUuid>
#include <algorithm>
#include <array>
#include <charconv>

namespace vexo::TaskIdentity {

namespace {

// The name space of the derived (version 5) identifiers.
const QUuid derivedNamespace(QStringLiteral("{82dcfe77-409d-4464-83d7-c735965548bf}"));

void appendNumber(QByteArray& bytes, int value) {
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    bytes.append(digits, end - digits);
}

// The prefix and the 16 bytes in QUuid's text form (lower-case hex, dashes after the 4th, 6th,
// 8th and 10th byte), written into one string.
QString withPrefix(QByteArrayView uuidBytes) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    QString text(prefix.size() + 36, Qt::Uninitialized);
    QChar* out = std::copy(prefix.cbegin(), prefix.cend(), text.begin());
    for (qsizetype i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            *out++ = QLatin1Char('-');
        }
        const auto byte = static_cast<unsigned char>(uuidBytes[i]);
        *out++ = QLatin1Char(hexDigits[byte >> 4]);
        *out++ = QLatin1Char(hexDigits[byte & 0xF]);
    }
    return text;
}

} // namespace

QString newIdentifier() {
    return withPrefix(QUuid::createUuid().toRfc4122());
}

Assigner::Assigner() : hash_(QCryptographicHash::Sha1) {}

void Assigner::assign(const xml::Node& task, int number, QByteArrayView creationDate,
                      QByteArrayView description) {
    const QString stored = task.attribute(attribute).value_or(QString());
    if (!stored.isEmpty() && take(stored)) {
        return;
    }
    for (int attempt = 0;; ++attempt) {
        const QString identifier = derivedIdentifier(number, attempt, creationDate, description);
        if (take(identifier)) {
            task.setAttribute(attribute, identifier);
            return;
        }
    }
}

// QUuid::createUuidV5 over the name, with one hash and one name buffer for the whole walk: this
// runs for every task of a list saved without identifiers.
QString Assigner::derivedIdentifier(int number, int attempt, QByteArrayView creationDate,
                                    QByteArrayView description) {
    static const QByteArray namespaceBytes = derivedNamespace.toRfc4122();
    name_.resize(0); // keeps the buffer of the previous task
    appendNumber(name_, number);
    name_.append('\n');
    appendNumber(name_, attempt);
    name_.append('\n').append(creationDate).append('\n').append(description);
    hash_.reset();
    hash_.addData(namespaceBytes);
    hash_.addData(name_);
    std::array<char, 16> uuid;
    const QByteArrayView digest = hash_.resultView();
    std::copy_n(digest.data(), uuid.size(), uuid.begin());
    // Version 5 and the variant of RFC 4122.
    uuid[6] = static_cast<char>((uuid[6] & 0x0F) | 0x50);
    uuid[8] = static_cast<char>((uuid[8] & 0x3F) | 0x80);
    return withPrefix(QByteArrayView(uuid.data(), uuid.size()));
}

void assignMissing(const xml::Document& list) {
    const xml::Node tasks = tasksElement(list);
    xml::ChildTextReader fields{"CDate", "Description"};
    Assigner identities;
    int number = 0;
    for (xml::NodeView task = tasks.view().firstChild(); task; task = task.nextSibling()) {
        if (!task.isElement()) {
            continue;
        }
        fields.read(task);
        ++number;
        identities.assign(list.handle(task), number, fields.has(0) ? fields.requireText(0) : QByteArrayView(),
                          fields.has(1) ? fields.requireText(1) : QByteArrayView());
    }
}

bool Assigner::take(const QString& identifier) {
    const qsizetype before = taken_.size();
    taken_.insert(identifier);
    return taken_.size() != before;
}

} // namespace vexo::TaskIdentity
