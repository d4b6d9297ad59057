#pragma once

#include <QStringList>
#include <cstdint>

class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace vexo {

class CategoryTable;
struct Category;

// The category table's fills and write-back for the views that show categories.
// A node's key (the identifier) is kept in its Qt::UserRole data, and its two colour values
// beside it as stored: a value that no QColor holds (a system colour with the top bit set)
// is written back unchanged.
namespace CategoryViews {

// One top-level node per category; a tree left untouched when no CATEGORIES element is bound.
// A repeated identifier fails (throws xml::XmlError): a tree takes each key once.
void dataFromDOM(CategoryTable& table, QTreeWidget* tree);
// One item per category, with the identifiers in ids (item i belongs to ids[i]).
void dataFromDOM(CategoryTable& table, QListWidget* list, QStringList& ids);
// Replaces the category elements with the tree's nodes, in index order, unless they hold the
// same categories already; true when the document changed.
bool dataToDOM(CategoryTable& table, const QTreeWidget* tree);

QTreeWidgetItem* addNode(QTreeWidget* tree, const Category& category);
void setNodeColor(QTreeWidgetItem* node, bool foreground, std::int32_t color);
Category categoryOf(const QTreeWidgetItem* node);

} // namespace CategoryViews

} // namespace vexo
