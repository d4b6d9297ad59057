/*
 * Builds the two pop-ups in which a task's class and its category are picked. Each panel places
 * its children once, in twips, and starts hidden. Neither changes an entry or closes itself: a
 * choice or a wish to close goes out as a signal, and the receiver acts on it. Mouse and keyboard
 * lead to the same signals, with event filters catching the keys and the clicks that land on a
 * tile's labels.
 */
#include "board/Selectors.h"

#include "model/TaskClasses.h"
#include "platform/Twips.h"
#include "widgets/ClickArea.h"
#include "widgets/Colors.h"
#include "widgets/WidgetLook.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

namespace vexo {

namespace {

constexpr std::int32_t popupBackground = 0x00FFE0E0;
constexpr int tileWidth = 2835, tileHeight = 915;
// Index order runs down the left column and then down the right one, which moveFocus relies on.
// Tops are 960 twips apart with tiles 915 high, and lefts 2880 apart with tiles 2835 wide, so 45
// twips stay free between tiles both ways.
constexpr std::array<int, TaskClasses::count> tileLefts{60, 60, 60, 2940, 2940, 2940};
constexpr std::array<int, TaskClasses::count> tileTops{60, 1020, 1980, 60, 1020, 1980};
constexpr std::array<int, TaskClasses::count> captionWidths{2355, 2175, 2475, 1875, 1875, 1875};
const char* const classIndexProperty = "classIndex";

// Without the automatic fill a child widget would let its parent's background show through,
// whatever its palette says.
void fillWith(QWidget* widget, std::int32_t color) {
    setRoleColor(*widget, QPalette::Window, color);
    widget->setAutoFillBackground(true);
}

// The index is stored on the label as a property, since eventFilter gets only the watched object
// and must find the class from it.
QLabel* captionLabel(QWidget* tile, const QString& name, int index, const QString& text) {
    auto* label = new QLabel(text, tile);
    label->setObjectName(QStringLiteral("%1(%2)").arg(name).arg(index));
    setRoleColor(*label, QPalette::WindowText, TaskClasses::captionColor(index));
    label->setProperty(classIndexProperty, index);
    // The descriptions come from classes.dat: shown as written, never as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

ClassSelectorPanel::ClassSelectorPanel(const TaskClasses& classes, QWidget* area)
    : QFrame(area), classes_(classes) {
    setObjectName(QStringLiteral("picClassMenu"));
    fillWith(this, popupBackground);
    setGeometry(twipsRect(designedLeft, designedTop, designedWidth, designedHeight));
    QFont captionFont = font();
    captionFont.setStyleHint(QFont::SansSerif);
    captionFont.setPointSizeF(12);
    captionFont.setBold(true);
    // Small enough for the long descriptions to fit their 435-twip labels.
    QFont descriptionFont = font();
    descriptionFont.setPointSizeF(7);
    for (int i = 0; i < TaskClasses::count; ++i) {
        auto* tile = new ClickArea(this);
        tile->setObjectName(QStringLiteral("classSelector(%1)").arg(i));
        fillWith(tile, TaskClasses::color(i));
        // The focus frame is drawn in the caption's colour.
        setRoleColor(*tile, QPalette::WindowText, TaskClasses::captionColor(i));
        tile->setGeometry(twipsRect(tileLefts.at(i), tileTops.at(i), tileWidth, tileHeight));
        tile->setFocusPolicy(Qt::TabFocus);
        tile->setAccessibleName(TaskClasses::caption(i));
        tile->installEventFilter(this);
        // The index is captured by value, so each tile keeps its own after the loop has moved on.
        connect(tile, &ClickArea::clicked, this, [this, i] { Q_EMIT classChosen(i); });
        tiles_.at(i) = tile;

        QLabel* caption = captionLabel(tile, QStringLiteral("lblClassSelector1"), i, TaskClasses::caption(i));
        caption->setFont(captionFont);
        caption->setGeometry(twipsRect(60, 60, captionWidths.at(i), 255));

        QLabel* description =
            captionLabel(tile, QStringLiteral("lblClassSelector2"), i, classes.description(i));
        description->setWordWrap(true);
        description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        description->setFont(descriptionFont);
        description->setGeometry(twipsRect(60, 360, 2595, 435));
        descriptions_.at(i) = description;

        caption->installEventFilter(this);
        description->installEventFilter(this);
    }
    hide();
}

void ClassSelectorPanel::showEvent(QShowEvent* event) {
    // The texts are fetched again at each showing, so descriptions that changed after the panel
    // was built appear both on the tile and to a screen reader.
    for (int i = 0; i < TaskClasses::count; ++i) {
        descriptions_.at(i)->setText(classes_.description(i));
        tiles_.at(i)->setAccessibleDescription(classes_.description(i));
    }
    QFrame::showEvent(event);
}

// The index has to be 0 to 5; at() throws for any other.
void ClassSelectorPanel::focusTile(int index) {
    tiles_.at(index)->setFocus(Qt::OtherFocusReason);
}

bool ClassSelectorPanel::moveFocus(int from, int key) {
    // Two columns of three: A, B, C on the left, D, DONE, DELETE on the right.
    constexpr int rows = TaskClasses::count / 2;
    // Tile 4 is column 1, row 1: Up leads to tile 3, Down to tile 5 and Left to tile 1. At an edge
    // the focus stays where it is, without wrapping round.
    int column = from / rows, row = from % rows;
    switch (key) {
    case Qt::Key_Up:
        row = std::max(row - 1, 0);
        break;
    case Qt::Key_Down:
        row = std::min(row + 1, rows - 1);
        break;
    case Qt::Key_Left:
        column = 0;
        break;
    case Qt::Key_Right:
        column = 1;
        break;
    default:
        // Reported as not handled, so that keys such as Tab still reach the tile.
        return false;
    }
    focusTile(column * rows + row);
    return true;
}

// Watches two kinds of widget: the tiles for their keys, and their labels for clicks. The tiles
// are looked up first, and their position in the array is the class index.
bool ClassSelectorPanel::eventFilter(QObject* watched, QEvent* event) {
    // The tiles take clicks themselves; the panel moves the focus between them.
    if (const auto tile = std::find(tiles_.cbegin(), tiles_.cend(), watched); tile != tiles_.cend()) {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            Q_EMIT closeRequested();
            return true;
        }
        return moveFocus(static_cast<int>(tile - tiles_.cbegin()), key);
    }
    // A click on a tile's caption or description chooses the tile's class.
    if (event->type() != QEvent::MouseButtonRelease) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const auto* widget = static_cast<QWidget*>(watched);
    // Qt sends the release to the widget where the button went down, even if the pointer has left
    // it since; dragging off the label before letting go therefore chooses nothing here.
    if (mouse->button() != Qt::LeftButton || !widget->rect().contains(mouse->position().toPoint())) {
        return false;
    }
    Q_EMIT classChosen(watched->property(classIndexProperty).toInt());
    // Consuming the release keeps Qt from passing it on to the tile under the label.
    return true;
}

CategorySelectorPanel::CategorySelectorPanel(QWidget* area) : QFrame(area) {
    setObjectName(QStringLiteral("picCategorySelector"));
    // Keeps the board below from showing through between the tree and the button.
    setAutoFillBackground(true);
    setGeometry(twipsRect(designedLeft, designedTop, designedWidth, designedHeight));

    tvCategories_ = new QTreeWidget(this);
    tvCategories_->setObjectName(QStringLiteral("tvCategories"));
    tvCategories_->setHeaderHidden(true);
    tvCategories_->setRootIsDecorated(false);
    tvCategories_->setGeometry(twipsRect(120, 60, 2355, 4335));
    tvCategories_->setAccessibleName(QStringLiteral("Categories"));
    tvCategories_->installEventFilter(this);

    cmdCategorySelectorClose_ = new QPushButton(QStringLiteral("Close"), this);
    cmdCategorySelectorClose_->setObjectName(QStringLiteral("cmdCategorySelectorClose"));
    cmdCategorySelectorClose_->setGeometry(twipsRect(120, 4500, 2355, 315));

    // The signal's column argument is dropped; the node handed on still belongs to the tree.
    connect(tvCategories_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node) { Q_EMIT categoryChosen(node); });
    connect(cmdCategorySelectorClose_, &QPushButton::clicked, this, &CategorySelectorPanel::closeRequested);
    hide();
}

bool CategorySelectorPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != tvCategories_ || event->type() != QEvent::KeyPress) {
        return false;
    }
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With no current item Enter chooses nothing, but the key is consumed all the same and
        // goes no further.
        if (QTreeWidgetItem* node = tvCategories_->currentItem()) {
            Q_EMIT categoryChosen(node);
        }
        return true;
    // Escape ends in the same signal as the Close button, so both ways of closing are handled
    // alike.
    case Qt::Key_Escape:
        Q_EMIT closeRequested();
        return true;
    default:
        return false;
    }
}

} // namespace vexo
