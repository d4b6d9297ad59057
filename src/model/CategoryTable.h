#pragma once

#include "platform/XmlDocument.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace vexo {

struct Category {
    QString id;
    QString caption;
    std::int32_t foreground = 0;
    std::int32_t background = 0x00FFFFFF;

    bool operator==(const Category&) const = default;
};

struct CategoryLook {
    std::int32_t foreground = 0;
    std::int32_t background = 0;
    QString caption;
};

// The categories of the bound task list, read from and written to its CATEGORIES element.
// It keeps no copy: every look-up reads the document. One instance serves the whole program.
// Malformed category elements throw xml::XmlError to the caller.
class CategoryTable {
public:
    static const QString noCategoryId;             // "id0"
    static const CategoryLook noCategoryLook;      // of noCategoryId
    static const CategoryLook unknownCategoryLook; // of an identifier no category has

    // Binds the document (or none) and finds its CATEGORIES element; a document without the
    // root element throws.
    void setCategoriesDOMElement(const std::optional<xml::Document>& document);
    bool hasCategoriesElement() const { return !categoriesElement_.isNull(); }

    // The categories in document order, recomputing highestCategoryNumber; nothing when no
    // CATEGORIES element is bound (the caller's views then stay as they are).
    std::optional<std::vector<Category>> readCategories();
    // The categories in document order; any malformed category element throws, also when
    // no look-up would meet it. Nothing when no CATEGORIES element is bound.
    std::vector<Category> allCategories() const;
    // Replaces every category element with these, in order; false (and nothing written) when
    // no CATEGORIES element is bound.
    bool writeCategories(const std::vector<Category>& categories);

    CategoryLook getParamByCategoryID(const QString& id) const;
    QString getCaptionByCategoryID(const QString& id) const;

    std::int32_t highestCategoryNumber() const { return highestCategoryNumber_; }
    // Raises the number by one and gives the new identifier ("id" + number); overflow throws.
    QString nextCategoryId();

    static std::int32_t readColor(const QString& text);
    static std::int32_t identifierNumber(const QString& id);

private:
    std::optional<xml::Document> boundDocument_;
    xml::Node categoriesElement_;
    std::int32_t highestCategoryNumber_ = 0;
};

} // namespace vexo
