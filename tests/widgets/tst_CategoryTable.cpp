/*
 * Checks that a category table, bound to the category list of an XML document, answers lookups by
 * identifier and passes its entries to and from Qt widgets. A test builds a document, binds it to
 * the table, then either asks for a look or caption directly or fills a tree or list widget from
 * the table. The widget's contents can be written back through the table into the same document,
 * so a later fill or serialization shows the change.
 */
#include "categories/CategoryViews.h"
#include "model/CategoryTable.h"
#include "support/BoardFixtures.h"

#include <QListWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vexo;
using namespace vexo::test;

namespace {

xml::Document listWith(const QByteArray& categories) {
    xml::Document document;
    document.loadXml(listXml({}, categories));
    return document;
}

// The expected look is given as foreground, background, caption, the order in which categoryXml
// takes its two colours.
struct LookCase {
    const char* name;
    QByteArray categories; // empty with bind = false: no list bound
    bool bind;
    QString id;
    CategoryLook expected;
};

const CategoryLook notAssigned{0x00FFC8C8, 0x00C80000, "Not assigned"};
const CategoryLook notAvailable{0x00C8C8FF, 0x000000C8, "Not available"};

TEST(CategoryTable, LooksUpByExactIdentifier) {
    const QByteArray garden = categoryXml("id1", "Garden", 0, 16777215);
    // The identifier id0 gives the fixed look even when an element carries it, so "Shadow" with 1
    // and 2 is ignored. Colour text is read leniently: " 12 px" yields 12 and "none" yields 0.
    const std::vector<LookCase> cases{
        {"id0 with no list", {}, false, "id0", notAssigned},
        {"other with no list", {}, false, "id1", notAvailable},
        {"found", garden, true, "id1", {0, 16777215, "Garden"}},
        {"case differs", garden, true, "ID1", notAvailable},
        {"id0 with a blank", garden, true, "id0 ", notAvailable},
        {"id0 even on an element", categoryXml("id0", "Shadow", 1, 2), true, "id0", notAssigned},
        {"the last of two wins", garden + categoryXml("id1", "Yard", 5, 6), true, "id1", {5, 6, "Yard"}},
        {"colour without number",
         "<CAT BG=\"none\" FG=\" 12 px\" ID=\"id2\">Odd</CAT>",
         true,
         "id2",
         {12, 0, "Odd"}},
    };
    for (const LookCase& c : cases) {
        CategoryTable table;
        if (c.bind) {
            // The temporary document is destroyed at the end of this statement, so the lookups
            // below also need the table to keep the list alive.
            table.setCategoriesDOMElement(listWith(c.categories));
        }
        const CategoryLook look = table.getParamByCategoryID(c.id);
        EXPECT_EQ(look.caption, c.expected.caption) << c.name;
        EXPECT_EQ(look.foreground, c.expected.foreground) << c.name;
        EXPECT_EQ(look.background, c.expected.background) << c.name;
        EXPECT_EQ(table.getCaptionByCategoryID(c.id), c.expected.caption) << c.name;
    }
}

TEST(CategoryTable, ADocumentWithoutCategoriesBehavesAsNoneBound) {
    xml::Document document;
    document.loadXml("<VexoTaskList><Title>t</Title><TASKS/></VexoTaskList>");
    CategoryTable table;
    table.setCategoriesDOMElement(document);
    EXPECT_FALSE(table.hasCategoriesElement());
    EXPECT_EQ(table.getCaptionByCategoryID("id1"), "Not available");
    QTreeWidget tree;
    // This node is in no document; it must survive the fill, which leaves the tree alone when no
    // list is bound.
    CategoryViews::addNode(&tree, {"id9", "kept", 0, 0});
    CategoryViews::dataFromDOM(table, &tree);
    EXPECT_EQ(tree.topLevelItemCount(), 1);
}

TEST(CategoryTable, HighestNumberFollowsEveryFill) {
    const xml::Document document = listWith(categoryXml("id1", "a", 0, 0) + categoryXml("id2", "b", 0, 0) +
                                            categoryXml("id7", "c", 0, 0));
    CategoryTable table;
    table.setCategoriesDOMElement(document);
    QTreeWidget tree;
    CategoryViews::dataFromDOM(table, &tree);
    EXPECT_EQ(table.highestCategoryNumber(), 7);
    // Index 2 is id7. The tree gives up ownership of a taken item, hence the delete.
    delete tree.takeTopLevelItem(2);
    // Writing back must come before the refill, which would otherwise bring id7 back from the
    // document. The highest number then drops from 7 to 2, so it is worked out afresh and not kept
    // as a running maximum.
    CategoryViews::dataToDOM(table, &tree);
    CategoryViews::dataFromDOM(table, &tree);
    EXPECT_EQ(table.highestCategoryNumber(), 2);
    EXPECT_EQ(tree.topLevelItemCount(), 2);
}

TEST(CategoryTable, FillingAListTwiceKeepsOneCopy) {
    CategoryTable table;
    table.setCategoriesDOMElement(listWith(categoryXml("id1", "a", 0, 0) + categoryXml("id3", "b", 0, 0)));
    QListWidget list;
    QStringList ids;
    CategoryViews::dataFromDOM(table, &list, ids);
    // The second fill must replace both the rows and the identifiers; appending would give four of
    // each.
    CategoryViews::dataFromDOM(table, &list, ids);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(ids, (QStringList{"id1", "id3"}));
    EXPECT_EQ(list.item(1)->text(), "b");
}

TEST(CategoryTable, WriteBackKeepsTreeOrderAndAttributeOrder) {
    const xml::Document document = listWith(categoryXml("id5", "old", 0, 0));
    CategoryTable table;
    table.setCategoriesDOMElement(document);
    QTreeWidget tree;
    CategoryViews::addNode(&tree, {"id1", "Black on white", 0, 0x00FFFFFF});
    // An empty caption is written as a self-closing element, and colours as decimals: 0x00FF0000
    // becomes 16711680. The old id5 entry disappears because the write replaces the whole list.
    CategoryViews::addNode(&tree, {"id3", "", 0x000000FF, 0x00FF0000});
    CategoryViews::dataToDOM(table, &tree);
    EXPECT_TRUE(
        document.serialize().contains("<CATEGORIES><CAT BG=\"16777215\" FG=\"0\" ID=\"id1\">Black on white"
                                      "</CAT><CAT BG=\"16711680\" FG=\"255\" ID=\"id3\"/></CATEGORIES>"));
}

// A direct lookup accepts a repeated identifier and takes the last, but a tree fill throws.
TEST(CategoryTable, ARepeatedIdentifierFailsATreeFill) {
    CategoryTable table;
    table.setCategoriesDOMElement(listWith(categoryXml("id1", "a", 0, 0) + categoryXml("id1", "b", 0, 0)));
    QTreeWidget tree;
    EXPECT_THROW(CategoryViews::dataFromDOM(table, &tree), xml::XmlError);
}

} // namespace
