#include "document/TaskIdentity.h"

#include <QUuid>
#include <charconv>

namespace vexo::TaskIdentity {

namespace {

// The name space of the derived (version 5) identifiers.
const QUuid derivedNamespace(QStringLiteral("{82dcfe77-409d-4464-83d7-c735965548bf}"));

QString withPrefix(const QUuid& uuid) {
    return prefix + uuid.toString(QUuid::WithoutBraces);
}

void appendNumber(QByteArray& bytes, int value) {
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    bytes.append(digits, end - digits);
}

QString derivedIdentifier(int number, int attempt, QByteArrayView creationDate, QByteArrayView description) {
    // Built in one buffer: this runs for every task of a list saved without identifiers.
    QByteArray name;
    const qsizetype numbersAndBreaks = 2 * 11 + 3;
    name.reserve(numbersAndBreaks + creationDate.size() + description.size());
    appendNumber(name, number);
    name.append('\n');
    appendNumber(name, attempt);
    name.append('\n').append(creationDate).append('\n').append(description);
    return withPrefix(QUuid::createUuidV5(derivedNamespace, name));
}

} // namespace

QString newIdentifier() {
    return withPrefix(QUuid::createUuid());
}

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

bool Assigner::take(const QString& identifier) {
    const qsizetype before = taken_.size();
    taken_.insert(identifier);
    return taken_.size() != before;
}

} // namespace vexo::TaskIdentity
