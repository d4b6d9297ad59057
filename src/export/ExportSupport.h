#pragma once

#include "model/CategoryTable.h"
#include "platform/XmlDocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>

namespace vexo {

class Latin1LineWriter;

namespace exportSupport {

// The texts of one exported task: views into the document, valid during the call only.
struct ExportedTask {
    xml::NodeView task;
    // The task's position among all tasks of the list, hidden ones included (1 for the first).
    std::uint64_t number = 0;
    QByteArrayView taskClass;
    QByteArrayView categoryId;
    QByteArrayView creationDate; // empty unless asked for
    QByteArrayView description;
    QByteArrayView identifier; // the TASK's UID attribute (TaskIdentity); empty when it has none
};

enum class CreationDate { Skip, Read };

// Hands every visible task of the root's first TASKS element to write, in document order.
// A task without one of the children read is an xml::XmlError naming it.
void forEachVisibleTask(const xml::Node& root, CreationDate creationDate,
                        const std::function<void(const ExportedTask&)>& write);

// Appends a stored description with every line-break marker "</BR>" replaced, straight from
// the document's bytes (the same result as mdStringMask, without a copy per task).
void appendReplacingLineBreaks(Latin1LineWriter& out, QByteArrayView description, QByteArrayView replacement);

// The iCalendar priority of a class: A 1, B and E 3, C and D 5, "0" (undefined) for any other.
QByteArrayView priorityOf(QByteArrayView taskClass);

// A category as the exports write it.
struct ExportCategory {
    CategoryLook look;
    QByteArray captionUtf8;
    QByteArray foregroundHtml; // RRGGBB
    QByteArray backgroundHtml;
};

// The category table's answers for one export: the list does not change while it is being
// written, so every category is read once, up front. When a category element is malformed,
// each identifier is looked up on its own instead and kept once found; a look-up that fails
// is not kept and fails again at the next task that asks, exactly as the table itself would.
class CategoryLooks {
public:
    explicit CategoryLooks(const CategoryTable& table);
    // The identifier as the document's UTF-8 bytes.
    const ExportCategory& look(QByteArrayView id);

private:
    const CategoryTable& table_;
    QHash<QByteArray, ExportCategory> looks_;
    bool complete_ = false;
    ExportCategory unknown_;
};

} // namespace exportSupport
} // namespace vexo
