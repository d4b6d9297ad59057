#include "categories/CategoryViews.h"

#include "categories/CategoryTable.h"
#include "platform/Colors.h"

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

void dataToDOM(CategoryTable& table, const QTreeWidget* tree) {
    std::vector<Category> categories;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        categories.push_back(categoryOf(tree->topLevelItem(i)));
    }
    table.writeCategories(categories);
}

QTreeWidgetItem* addNode(QTreeWidget* tree, const Category& category) {
    auto* node = new QTreeWidgetItem(tree, QStringList{category.caption});
    node->setData(0, Qt::UserRole, category.id);
    node->setForeground(0, toQColor(category.foreground));
    node->setBackground(0, toQColor(category.background));
    return node;
}

Category categoryOf(const QTreeWidgetItem* node) {
    return {node->data(0, Qt::UserRole).toString(), node->text(0), fromQColor(node->foreground(0).color()),
            fromQColor(node->background(0).color())};
}

} // namespace vexo::CategoryViews
