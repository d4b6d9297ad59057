#pragma once

#include "document/BoardBuildWalk.h"

namespace vexo {

class CategoryTable;

// The board build without a board: the same walk, stamps and checks, the same entry limit and
// the same binding of the category table; it notes shown tasks of class DELETE, which the
// program's housekeeping removes at once.
class HeadlessBoard : public BoardBuildTarget {
public:
    explicit HeadlessBoard(CategoryTable& categories,
                           TaskIdentity::Handling identities = TaskIdentity::Handling::Assign)
        : categories_(categories), identities_(identities) {}

    void bindDocument(const xml::Document& listDOM) override;
    void clearBoard() override;
    void showTitle(const xml::Node&) override {}
    bool addEntry() override;
    void setTaskDOMElement(const xml::Node&) override {}
    void setClass(const QString& classText) override;
    void setCategory(const QString&) override {}
    void setDescription(const QString&) override {}
    void setAsNotChanged() override {}
    void setHiddenTasksMet(bool) override {}
    void showNoTasks() override {}
    TaskIdentity::Handling identities() const override { return identities_; }
    void keepSetAside(TaskIdentity::SetAside derived) override { setAside_ = std::move(derived); }

    bool deletedTaskShown() const { return deletedTaskShown_; }
    TaskIdentity::SetAside takeSetAside() { return std::move(setAside_); }

protected:
    CategoryTable& categories() const { return categories_; }

private:
    CategoryTable& categories_;
    TaskIdentity::Handling identities_;
    TaskIdentity::SetAside setAside_;
    int entryCount_ = 0;
    bool deletedTaskShown_ = false;
};

} // namespace vexo
