#include "document/TaskIdentity.h"

#include "document/TaskListDocument.h"

#include <QUuid>

namespace vexo::TaskIdentity {

namespace {

// The name space of the derived (version 5) identifiers.
const QUuid derivedNamespace(QStringLiteral("{82dcfe77-409d-4464-83d7-c735965548bf}"));

QString withPrefix(const QUuid& uuid) {
    return prefix + uuid.toString(QUuid::WithoutBraces);
}

QString childText(const xml::Node& task, const QString& name) {
    const xml::Node child = task.selectSingleNode(name);
    return child ? child.text() : QString();
}

QString derivedIdentifier(const xml::Node& task, int number, int attempt) {
    const QString name = QString::number(number) + u'\n' + QString::number(attempt) + u'\n' +
                         childText(task, tags::creationDate) + u'\n' + childText(task, tags::description);
    return withPrefix(QUuid::createUuidV5(derivedNamespace, name));
}

} // namespace

QString newIdentifier() {
    return withPrefix(QUuid::createUuid());
}

void Assigner::assign(const xml::Node& task, int number) {
    const QString stored = task.attribute(attribute).value_or(QString());
    if (!stored.isEmpty() && !taken_.contains(stored)) {
        taken_.insert(stored);
        return;
    }
    QString identifier;
    for (int attempt = 0; identifier.isEmpty() || taken_.contains(identifier); ++attempt) {
        identifier = derivedIdentifier(task, number, attempt);
    }
    task.setAttribute(attribute, identifier);
    taken_.insert(identifier);
}

} // namespace vexo::TaskIdentity
