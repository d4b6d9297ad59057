#include "document/TaskIdentity.h"

#include <QUuid>

namespace vexo::TaskIdentity {

namespace {

// The name space of the derived (version 5) identifiers.
const QUuid derivedNamespace(QStringLiteral("{82dcfe77-409d-4464-83d7-c735965548bf}"));

QString withPrefix(const QUuid& uuid) {
    return prefix + uuid.toString(QUuid::WithoutBraces);
}

QString derivedIdentifier(int number, int attempt, QByteArrayView creationDate, QByteArrayView description) {
    QByteArray name = QByteArray::number(number) + '\n' + QByteArray::number(attempt) + '\n';
    name.append(creationDate).append('\n').append(description);
    return withPrefix(QUuid::createUuidV5(derivedNamespace, name));
}

} // namespace

QString newIdentifier() {
    return withPrefix(QUuid::createUuid());
}

void Assigner::assign(const xml::Node& task, int number, QByteArrayView creationDate,
                      QByteArrayView description) {
    const QString stored = task.attribute(attribute).value_or(QString());
    if (!stored.isEmpty() && !taken_.contains(stored)) {
        taken_.insert(stored);
        return;
    }
    QString identifier;
    for (int attempt = 0; identifier.isEmpty() || taken_.contains(identifier); ++attempt) {
        identifier = derivedIdentifier(number, attempt, creationDate, description);
    }
    task.setAttribute(attribute, identifier);
    taken_.insert(identifier);
}

} // namespace vexo::TaskIdentity
