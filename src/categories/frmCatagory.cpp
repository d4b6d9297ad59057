#include "categories/frmCatagory.h"

#include "categories/CategoryViews.h"
#include "model/CategoryTable.h"
#include "platform/ColorChooserService.h"
#include "platform/Error.h"
#include "platform/MessageBoxService.h"
#include "platform/ProgramInfo.h"
#include "platform/Twips.h"
#include "widgets/WidgetLook.h"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

namespace vexo {

namespace {

QPushButton* addButton(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                       int width) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    placeTwips(button, left, top, width, 495);
    return button;
}

void makeEditable(QTreeWidgetItem* node) {
    node->setFlags(node->flags() | Qt::ItemIsEditable);
}

} // namespace

frmCatagory::frmCatagory(CategoryTable& categories, MessageBoxService& messages,
                         ColorChooserService& colorChooser, QWidget* owner)
    : QDialog(owner), categories_(categories), messages_(messages), colorChooser_(colorChooser) {
    setObjectName(QStringLiteral("frmCatagory"));
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(toPixels(4200), toPixels(4815));

    tv_ = new QTreeWidget(this);
    tv_->setObjectName(QStringLiteral("tv"));
    tv_->setHeaderHidden(true);
    tv_->setRootIsDecorated(false);
    tv_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Labels are edited when a node is clicked, or with F2 as in any tree view.
    tv_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    tv_->setAccessibleName(QStringLiteral("Categories"));
    tv_->setToolTip(QStringLiteral("Click or F2 renames, Insert adds, Delete removes"));
    placeTwips(tv_, 60, 0, 2295, 4695);
    connect(tv_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { tv_->editItem(node, 0); });
    // On the tree itself only: a Delete typed into a caption being edited stays in the caption.
    addTreeKey(Qt::Key_Insert, &frmCatagory::cmdAdd_Click);
    addTreeKey(Qt::Key_Delete, &frmCatagory::cmdRemove_Click);

    connect(addButton(this, QStringLiteral("cmdAdd"), QStringLiteral("Add category"), 2460, 60, 1635),
            &QPushButton::clicked, this, &frmCatagory::cmdAdd_Click);
    connect(addButton(this, QStringLiteral("cmdRemove"), QStringLiteral("Remove category"), 2460, 600, 1635),
            &QPushButton::clicked, this, &frmCatagory::cmdRemove_Click);
    connect(addButton(this, QStringLiteral("cmdForeCL"), QStringLiteral("Foregroundcolor"), 2460, 1320, 1635),
            &QPushButton::clicked, this, [this] { chooseNodeColor(true); });
    connect(addButton(this, QStringLiteral("cmdBackCL"), QStringLiteral("Backgroundcolor"), 2460, 1860, 1635),
            &QPushButton::clicked, this, [this] { chooseNodeColor(false); });
    QPushButton* ok = addButton(this, QStringLiteral("cmdOK"), QStringLiteral("OK"), 2520, 3720, 1575);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &frmCatagory::cmdOK_Click);
    // The close box acts as Abort: the document stays untouched.
    connect(addButton(this, QStringLiteral("cmdClose"), QStringLiteral("Abort"), 2520, 4260, 1575),
            &QPushButton::clicked, this, &QDialog::reject);
}

bool frmCatagory::showModal() {
    if (onLoad()) {
        exec();
    }
    return changedList_;
}

// A list whose categories cannot be read is not opened for editing: OK would write back a
// tree that lacks some of them.
bool frmCatagory::onLoad() {
    if (parentWidget() != nullptr) {
        setWindowIcon(parentWidget()->windowIcon());
    }
    setWindowTitle(applicationTitle + QStringLiteral(" Category Editor"));
    QFont font = tv_->font();
    font.setPointSize(12);
    font.setBold(true);
    tv_->setFont(font);
    if (!runReported(QStringLiteral("XML-Read-Error: "), messages_,
                     [&] { CategoryViews::dataFromDOM(categories_, tv_); })) {
        return false;
    }
    for (int i = 0; i < tv_->topLevelItemCount(); ++i) {
        makeEditable(tv_->topLevelItem(i));
    }
    return true;
}

QTreeWidgetItem* frmCatagory::selectedNode() const {
    const QList<QTreeWidgetItem*> selected = tv_->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

void frmCatagory::addTreeKey(int key, void (frmCatagory::*command)()) {
    auto* shortcut = new QShortcut(QKeySequence(key), tv_);
    shortcut->setContext(Qt::WidgetShortcut);
    connect(shortcut, &QShortcut::activated, this, command);
}

void frmCatagory::cmdAdd_Click() {
    runReported(QString(), messages_, [&] {
        const QString id = categories_.nextCategoryId();
        QTreeWidgetItem* node =
            CategoryViews::addNode(tv_, {id, QStringLiteral("New category"), 0, 0x00FFFFFF});
        makeEditable(node);
        // Below the visible part of a long tree nothing would seem to happen: the new node is
        // selected and shown, ready for F2 or a colour.
        tv_->setCurrentItem(node);
        tv_->scrollToItem(node);
    });
}

void frmCatagory::cmdRemove_Click() {
    delete selectedNode();
}

void frmCatagory::chooseNodeColor(bool foreground) {
    QTreeWidgetItem* node = selectedNode();
    if (node == nullptr) {
        return;
    }
    const std::optional<std::int32_t> color = colorChooser_.chooseColor();
    if (!color) {
        return;
    }
    CategoryViews::setNodeColor(node, foreground, *color);
}

void frmCatagory::cmdOK_Click() {
    // A failed write may leave the elements half rewritten: the list then counts as changed.
    changedList_ = true;
    runReported(QStringLiteral("XML-Write-Error: "), messages_,
                [&] { changedList_ = CategoryViews::dataToDOM(categories_, tv_); });
    accept();
}

} // namespace vexo
