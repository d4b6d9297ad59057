#include "export/ExportSupport.h"

#include "document/TaskIdentity.h"
#include "document/TaskListDocument.h"
#include "document/mdStringMask.h"
#include "export/HtmlExport.h"
#include "platform/Latin1LineWriter.h"

#include <cstring>

namespace vexo::exportSupport {

namespace {

// The next "</BR>" from `from` on, or -1; a plain scan, as descriptions are short.
qsizetype findLineBreakMarker(QByteArrayView text, qsizetype from) {
    static const QByteArray marker = mdStringMask::lineBreakMarker.toUtf8();
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* p = begin + from; end - p >= marker.size(); ++p) {
        p = static_cast<const char*>(std::memchr(p, '<', end - p));
        if (p == nullptr || end - p < marker.size()) {
            return -1;
        }
        if (std::memcmp(p, marker.constData(), marker.size()) == 0) {
            return p - begin;
        }
    }
    return -1;
}

} // namespace

void appendReplacingLineBreaks(Latin1LineWriter& out, QByteArrayView description,
                               QByteArrayView replacement) {
    const qsizetype markerSize = mdStringMask::lineBreakMarker.size();
    qsizetype from = 0;
    for (qsizetype at = findLineBreakMarker(description, 0); at >= 0;
         at = findLineBreakMarker(description, from)) {
        out.appendUtf8(description.sliced(from, at - from));
        out.appendLatin1(replacement);
        from = at + markerSize;
    }
    out.appendUtf8(description.sliced(from));
}

namespace {

ExportCategory exportCategory(const CategoryLook& look) {
    return {look, look.caption.toUtf8(), colorToHTML(look.foreground).toLatin1(),
            colorToHTML(look.background).toLatin1()};
}

} // namespace

CategoryLooks::CategoryLooks(const CategoryTable& table)
    : table_(table), unknown_(exportCategory(CategoryTable::unknownCategoryLook)) {
    try {
        // Identifiers may repeat; the last element wins, as in the table.
        for (const Category& category : table.allCategories()) {
            looks_.insert(category.id.toUtf8(),
                          exportCategory({category.foreground, category.background, category.caption}));
        }
        looks_.insert(CategoryTable::noCategoryId.toUtf8(), exportCategory(CategoryTable::noCategoryLook));
        complete_ = true;
    } catch (const xml::XmlError&) {
        // Not every look-up meets the malformed element: look() asks the table, which reports
        // it to the tasks that do.
        looks_.clear();
    }
}

const ExportCategory& CategoryLooks::look(QByteArrayView id) {
    // A key over the document's bytes, copied only when it is stored.
    const QByteArray key = QByteArray::fromRawData(id.data(), id.size());
    auto found = looks_.constFind(key);
    if (found != looks_.constEnd()) {
        return *found;
    }
    if (complete_) {
        return unknown_;
    }
    const CategoryLook look = table_.getParamByCategoryID(QString::fromUtf8(id));
    return *looks_.insert(QByteArray(id.data(), id.size()), exportCategory(look));
}

QByteArrayView priorityOf(QByteArrayView taskClass) {
    if (taskClass == "A") {
        return "1";
    }
    if (taskClass == "B" || taskClass == classLetters::doneByte) {
        return "3";
    }
    if (taskClass == "C" || taskClass == "D") {
        return "5";
    }
    return "0";
}

void forEachVisibleTask(const xml::Node& root, CreationDate creationDate,
                        const std::function<void(const ExportedTask&)>& write) {
    enum Field { Visible, Class, Category, Stamp, Description };
    xml::ChildTextReader fields{tagNames::isVisible, tagNames::taskClass, tagNames::categoryId,
                                tagNames::creationDate, tagNames::description};
    ExportedTask exported;
    // Views, not handles: a handle per task would update the document's share count twice.
    for (xml::NodeView task = root.requireChild(tags::tasks).view().firstChild(); task;
         task = task.nextSibling()) {
        ++exported.number;
        fields.read(task);
        if (fields.requireText(Visible) != "1") {
            continue;
        }
        // Read in this order, so that the first missing child is the one reported.
        exported.taskClass = fields.requireText(Class);
        exported.categoryId = fields.requireText(Category);
        if (creationDate == CreationDate::Read) {
            exported.creationDate = fields.requireText(Stamp);
        }
        exported.description = fields.requireText(Description);
        exported.identifier = fields.attributeText(TaskIdentity::attributeName);
        exported.task = task;
        write(exported);
    }
}

} // namespace vexo::exportSupport
