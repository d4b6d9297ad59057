#pragma once

#include "categories/CategoryTable.h"
#include "platform/XmlDocument.h"

#include <QHash>
#include <QString>
#include <functional>

namespace vexo {

class MessageBoxService;

namespace exportSupport {

// Runs one export; a failure ends it and is shown as prefix + description. The body's own
// locals (the open file among them) are gone by then, so what was written is on disk.
void runReported(const QString& prefix, MessageBoxService& messages, const std::function<void()>& body);

// The text of a task's child; a missing child is a failure that names it.
QString childText(const xml::Node& task, const QString& name);

// The category table's answers for one export. The list does not change while it is being
// written, so each identifier is looked up once; a look-up that fails is not kept and fails
// again at the next task that asks, exactly as the table itself would.
class CategoryLooks {
public:
    explicit CategoryLooks(const CategoryTable& table) : table_(table) {}
    const CategoryLook& look(const QString& id);

private:
    const CategoryTable& table_;
    QHash<QString, CategoryLook> looks_;
};

} // namespace exportSupport
} // namespace vexo
