#pragma once

#include "filter_sort/VisibilityFilter.h"
#include "platform/XmlDocument.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <optional>

class QCheckBox;
class QCloseEvent;
class QListWidget;

namespace vexo {

class CategoryTable;
class MessageBoxService;

// The visibility filter: which classes and categories the board shows. OK writes the choice
// into every task's isVisible; the dialog keeps its choices while it is only hidden.
class frmFilter : public QDialog {
    Q_OBJECT
public:
    frmFilter(CategoryTable& categories, MessageBoxService& messages, QWidget* owner);
    Q_DISABLE_COPY_MOVE(frmFilter)
    // The document the next OK filters (or none).
    void setDOMObject(const std::optional<xml::Document>& document);
    // True once the dialog asks to be discarded (close box, failed OK); the owner then
    // deletes it and the next opening creates a new one.
    bool isDiscarded() const { return discarded_; }
    // After showModal: how many tasks the filter left hidden, when it was applied to the end.
    std::optional<std::size_t> hiddenTasks() const { return hiddenTasks_; }

    // Shows the dialog modally, owned by the main window, and returns when it has closed:
    // true when its OK changed any task's visibility.
    bool showModal();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void onLoad();
    void refillCategories();
    void setAll(bool checked);
    QHash<QString, bool> selectionMap() const;
    void cmdApply_Click();

    CategoryTable& categories_;
    MessageBoxService& messages_;
    std::optional<xml::Document> document_;
    QListWidget* lstCategories_ = nullptr;
    std::array<QCheckBox*, VisibilityFilter::classCount> chkClass_{};
    // Item i of lstCategories belongs to the category categoryIDs_[i].
    QStringList categoryIDs_;
    bool loaded_ = false;
    bool discarded_ = false;
    bool changedVisibility_ = false;
    std::optional<std::size_t> hiddenTasks_;
};

} // namespace vexo
