#pragma once

#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;

namespace vexo {

class CategoryTable;
class ColorChooserService;
class MessageBoxService;

// The category editor: edits a copy of the categories in its tree; only OK writes them into
// the document. Created for each opening; the category table it works with outlives it.
class frmCatagory : public QDialog {
    Q_OBJECT
public:
    frmCatagory(CategoryTable& categories, MessageBoxService& messages, ColorChooserService& colorChooser,
                QWidget* owner);
    Q_DISABLE_COPY_MOVE(frmCatagory)

    // Shows the dialog modally, owned by the main window, and returns when it has closed:
    // true when its OK changed the list's categories.
    bool showModal();

private:
    bool onLoad();
    QTreeWidgetItem* selectedNode() const;
    // A key of the tree that runs one of the buttons' commands.
    void addTreeKey(int key, void (frmCatagory::*command)());
    void cmdAdd_Click();
    void cmdRemove_Click();
    void chooseNodeColor(bool foreground);
    void cmdOK_Click();

    CategoryTable& categories_;
    MessageBoxService& messages_;
    ColorChooserService& colorChooser_;
    QTreeWidget* tv_ = nullptr;
    bool changedList_ = false;
};

} // namespace vexo
