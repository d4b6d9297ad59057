#pragma once

#include "document/BoardBuildWalk.h"

namespace vexo {

class CategoryTable;

// The board build without a board: the same walk, stamps and checks, and the same binding of
// the category table; it notes shown tasks of class DELETE, which the program removes at once.
class HeadlessBoard : public BoardBuildTarget {
public:
    explicit HeadlessBoard(CategoryTable& categories) : categories_(categories) {}

    void bindDocument(const xml::Document& listDOM) override;
    void clearBoard() override { deletedTaskShown_ = false; }
    void showTitle(const xml::Node&) override {}
    bool addEntry() override { return true; }
    void setTaskDOMElement(const xml::Node&) override {}
    void setClass(const QString& classText) override;
    void setCategory(const QString&) override {}
    void setDescription(const QString&) override {}
    void setAsNotChanged() override {}
    void setHiddenTasksMet(bool) override {}
    void showNoTasks() override {}

    bool deletedTaskShown() const { return deletedTaskShown_; }

protected:
    CategoryTable& categories() const { return categories_; }

private:
    CategoryTable& categories_;
    bool deletedTaskShown_ = false;
};

} // namespace vexo
