/*
 * Reads and writes the categories of a bound task list and turns their identifiers and colours
 * into 32-bit numbers. setCategoriesDOMElement comes first, since the other document methods work
 * on the element it finds. Reads pass through categoryElements and readCategory, so malformed data
 * surfaces as an exception and not as a skipped entry. readCategories also finds the highest
 * identifier number, which nextCategoryId counts up from; calling it first keeps new identifiers
 * clear of those in the document.
 */
#include "model/CategoryTable.h"

#include "document/TaskListDocument.h"

#include <cmath>
#include <limits>

namespace vexo {

const QString CategoryTable::noCategoryId = QStringLiteral("id0");
const CategoryLook CategoryTable::noCategoryLook{0x00FFC8C8, 0x00C80000, QStringLiteral("Not assigned")};
const CategoryLook CategoryTable::unknownCategoryLook{0x00C8C8FF, 0x000000C8,
                                                      QStringLiteral("Not available")};

namespace {

// The number at the start of a text, blanks ignored: sign, digits, fraction, exponent.
double leadingNumber(const QString& text) {
    QString compact;
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') {
            compact += c;
        }
    }
    qsizetype end = 0;
    auto digits = [&] {
        // isDigit also accepts digits of other scripts; the bound of 128 admits only ASCII ones.
        while (end < compact.size() && compact.at(end).isDigit() && compact.at(end).unicode() < 128) {
            ++end;
        }
    };
    if (end < compact.size() && (compact.at(end) == u'-' || compact.at(end) == u'+')) {
        ++end;
    }
    digits();
    if (end < compact.size() && compact.at(end) == u'.') {
        ++end;
        digits();
    }
    // Remembers where the number ends without an exponent. In "5e" or "5e+" no digit follows, so
    // the end goes back here and the result is 5.
    const qsizetype mantissaEnd = end;
    if (end < compact.size() && (compact.at(end) == u'E' || compact.at(end) == u'e')) {
        ++end;
        if (end < compact.size() && (compact.at(end) == u'-' || compact.at(end) == u'+')) {
            ++end;
        }
        const qsizetype exponentStart = end;
        digits();
        if (end == exponentStart) {
            end = mantissaEnd;
        }
    }
    bool ok = false;
    const double value = compact.left(end).toDouble(&ok);
    return ok ? value : 0.0;
}

std::int32_t toInt32(double value, const QString& text) {
    const double rounded = std::nearbyint(value); // halves to the even neighbour
    // The range is checked before the cast, because converting a double that does not fit is
    // undefined. The negated form rejects NaN as well. Rounding comes first: 2.5 becomes 2 and 3.5
    // becomes 4.
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max())) {
        throw xml::XmlError(QStringLiteral("Overflow: %1 is no 32-bit number.").arg(text));
    }
    return static_cast<std::int32_t>(rounded);
}

// Gathers all children before a caller reads any of them, so a stray node throws before the first
// category is evaluated.
std::vector<xml::Node> categoryElements(const xml::Node& categories) {
    std::vector<xml::Node> elements;
    for (xml::Node child = categories.firstChild(); child; child = child.nextSibling()) {
        if (!child.isElement()) {
            throw xml::XmlError(QStringLiteral("CATEGORIES holds a node that is not a category element."));
        }
        elements.push_back(child);
    }
    return elements;
}

// The values are positional and have to follow the field order of Category: id, caption,
// foreground, background. Swapping the two colours would still compile.
Category readCategory(const xml::Node& element) {
    return {element.requireAttribute(tags::id), element.text(),
            CategoryTable::readColor(element.requireAttribute(tags::foreground)),
            CategoryTable::readColor(element.requireAttribute(tags::background))};
}

} // namespace

std::int32_t CategoryTable::readColor(const QString& text) {
    return toInt32(leadingNumber(text), text);
}

// Drops the first two characters without checking them: "id12" gives 12, and a bare "id" gives 0.
std::int32_t CategoryTable::identifierNumber(const QString& id) {
    if (id.size() < 2) {
        throw xml::XmlError(QStringLiteral("The category identifier \"%1\" is too short.").arg(id));
    }
    return toInt32(leadingNumber(id.mid(2)), id);
}

void CategoryTable::setCategoriesDOMElement(const std::optional<xml::Document>& document) {
    boundDocument_ = document;
    // Cleared before the look-up, so that a throw for a missing root leaves no element of the
    // previous document bound.
    categoriesElement_ = xml::Node();
    if (document) {
        categoriesElement_ = document->requireChild(tags::root).selectSingleNode(tags::categories);
    }
}

// Unlike readCategories, this returns an empty list when nothing is bound and leaves the highest
// number alone.
std::vector<Category> CategoryTable::allCategories() const {
    std::vector<Category> categories;
    if (!categoriesElement_.isNull()) {
        for (const xml::Node& element : categoryElements(categoriesElement_)) {
            categories.push_back(readCategory(element));
        }
    }
    return categories;
}

std::optional<std::vector<Category>> CategoryTable::readCategories() {
    if (categoriesElement_.isNull()) {
        return std::nullopt;
    }
    std::vector<Category> categories = allCategories();
    // Reset only after the categories were read, so a malformed element leaves the old number in
    // place. The identifiers id3, id7 and id5 give 7, and the next new one is id8. Starting from 0
    // means the result is never negative.
    highestCategoryNumber_ = 0;
    for (const Category& category : categories) {
        highestCategoryNumber_ = std::max(highestCategoryNumber_, identifierNumber(category.id));
    }
    return categories;
}

bool CategoryTable::writeCategories(const std::vector<Category>& categories) {
    if (categoriesElement_.isNull()) {
        return false;
    }
    // Removes every child, whatever its kind. The highest number is not recomputed here.
    while (categoriesElement_.hasChildNodes()) {
        categoriesElement_.removeChild(categoriesElement_.firstChild());
    }
    for (const Category& category : categories) {
        xml::Node element = categoriesElement_.appendChild(boundDocument_->createElement(tags::category));
        element.setText(category.caption);
        // Colours are stored as signed decimal text: 0x00C80000 is written as 13107200, which
        // readColor turns back into the same number.
        element.setAttribute(tags::background, QString::number(category.background));
        element.setAttribute(tags::foreground, QString::number(category.foreground));
        element.setAttribute(tags::id, category.id);
    }
    return true;
}

CategoryLook CategoryTable::getParamByCategoryID(const QString& id) const {
    // Answered before the document is consulted, so it works with nothing bound, and a stored
    // category with this identifier has no effect.
    if (id == noCategoryId) {
        return noCategoryLook;
    }
    CategoryLook look = unknownCategoryLook;
    if (categoriesElement_.isNull()) {
        return look;
    }
    // No early exit: when identifiers repeat, the last element wins.
    for (const xml::Node& element : categoryElements(categoriesElement_)) {
        // Every element needs an id, but colours are parsed only for a match, so a bad colour in
        // another category does not disturb this look-up.
        if (element.requireAttribute(tags::id) == id) {
            const Category category = readCategory(element);
            look = {category.foreground, category.background, category.caption};
        }
    }
    return look;
}

QString CategoryTable::getCaptionByCategoryID(const QString& id) const {
    return getParamByCategoryID(id).caption;
}

QString CategoryTable::nextCategoryId() {
    // Tested before the increment, because signed overflow is undefined. The new number lives only
    // in memory: until a category with it is written, another readCategories falls back to the
    // document's highest and the identifier can be given out again.
    if (highestCategoryNumber_ == std::numeric_limits<std::int32_t>::max()) {
        throw xml::XmlError(QStringLiteral("Overflow: no further category identifier."));
    }
    ++highestCategoryNumber_;
    return QStringLiteral("id") + QString::number(highestCategoryNumber_);
}

} // namespace vexo
