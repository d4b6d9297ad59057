/*
 * Carries categories between the table and the tree or list widgets that show them. Filling a tree
 * goes through addNode, which stores the identifier and raw colours on each node; categoryOf reads
 * them back for dataToDOM. The list holds captions only, so its identifiers travel in a parallel
 * string list.
 */
#include "categories/CategoryViews.h"

#include "model/CategoryTable.h"
#include "widgets/Colors.h"

#include <QListWidget>
#include <QSet>
#include <QTreeWidget>

namespace vexo::CategoryViews {

void dataFromDOM(CategoryTable& table, QTreeWidget* tree) {
    const std::optional<std::vector<Category>> categories = table.readCategories();
    if (!categories) {
        return;
    }
    tree->clear();
    QSet<QString> keys;
    for (const Category& category : *categories) {
        // The check runs while the tree fills, so after the throw it holds the categories before
        // the repeated one.
        if (keys.contains(category.id)) {
            throw xml::XmlError(QStringLiteral("The category identifier %1 is not unique.").arg(category.id));
        }
        keys.insert(category.id);
        addNode(tree, category);
    }
}

void dataFromDOM(CategoryTable& table, QListWidget* list, QStringList& ids) {
    const std::optional<std::vector<Category>> categories = table.readCategories();
    if (!categories) {
        return;
    }
    list->clear();
    ids.clear();
    for (const Category& category : *categories) {
        list->addItem(category.caption);
        ids.append(category.id);
    }
}

namespace {

// The raw colours need roles of their own because setForeground and setBackground store brushes
// under Qt's roles.
constexpr int idRole = Qt::UserRole;
constexpr int foregroundRole = Qt::UserRole + 1;
constexpr int backgroundRole = Qt::UserRole + 2;

} // namespace

bool dataToDOM(CategoryTable& table, const QTreeWidget* tree) {
    // Only top-level nodes are read, so a nested node would not be written.
    std::vector<Category> categories;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        categories.push_back(categoryOf(tree->topLevelItem(i)));
    }
    // Unchanged categories keep their elements as stored, byte for byte.
    return categories != table.allCategories() && table.writeCategories(categories);
}

QTreeWidgetItem* addNode(QTreeWidget* tree, const Category& category) {
    // Constructing the item with the tree as parent appends it at the top level, which keeps the
    // table's order.
    auto* node = new QTreeWidgetItem(tree, QStringList{category.caption});
    node->setData(0, idRole, category.id);
    setNodeColor(node, true, category.foreground);
    setNodeColor(node, false, category.background);
    return node;
}

void setNodeColor(QTreeWidgetItem* node, bool foreground, std::int32_t color) {
    if (foreground) {
        node->setForeground(0, toQColor(color));
    } else {
        node->setBackground(0, toQColor(color));
    }
    node->setData(0, foreground ? foregroundRole : backgroundRole, color);
}

// The caption is the node's visible text, so a renamed node yields the new caption. Roles never
// set read as an empty identifier and colour 0.
Category categoryOf(const QTreeWidgetItem* node) {
    return {node->data(0, idRole).toString(), node->text(0), node->data(0, foregroundRole).toInt(),
            node->data(0, backgroundRole).toInt()};
}

} // namespace vexo::CategoryViews
