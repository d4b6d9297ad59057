#include "board/Selectors.h"

#include "model/TaskClasses.h"
#include "platform/Twips.h"
#include "widgets/Colors.h"
#include "widgets/WidgetLook.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

namespace vexo {

namespace {

constexpr std::int32_t popupBackground = 0x00FFE0E0;
constexpr std::int32_t white = 0x00FFFFFF;
constexpr int tileWidth = 2835, tileHeight = 915;
constexpr std::array<int, TaskClasses::count> tileLefts{60, 60, 60, 2940, 2940, 2940};
constexpr std::array<int, TaskClasses::count> tileTops{60, 1020, 1980, 60, 1020, 1980};
constexpr std::array<int, TaskClasses::count> captionWidths{2355, 2175, 2475, 1875, 1875, 1875};
const char* const classIndexProperty = "classIndex";

void fillWith(QWidget* widget, std::int32_t color) {
    setRoleColor(*widget, QPalette::Window, color);
    widget->setAutoFillBackground(true);
}

QLabel* whiteLabel(QWidget* tile, const QString& name, int index, const QString& text) {
    auto* label = new QLabel(text, tile);
    label->setObjectName(QStringLiteral("%1(%2)").arg(name).arg(index));
    setRoleColor(*label, QPalette::WindowText, white);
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
        auto* tile = new QWidget(this);
        tile->setObjectName(QStringLiteral("classSelector(%1)").arg(i));
        tile->setProperty(classIndexProperty, i);
        fillWith(tile, TaskClasses::color(i));
        tile->setGeometry(twipsRect(tileLefts.at(i), tileTops.at(i), tileWidth, tileHeight));

        QLabel* caption = whiteLabel(tile, QStringLiteral("lblClassSelector1"), i, TaskClasses::caption(i));
        caption->setFont(captionFont);
        caption->setGeometry(twipsRect(60, 60, captionWidths.at(i), 255));

        QLabel* description =
            whiteLabel(tile, QStringLiteral("lblClassSelector2"), i, classes.description(i));
        description->setWordWrap(true);
        description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        description->setFont(descriptionFont);
        description->setGeometry(twipsRect(60, 360, 2595, 435));
        descriptions_.at(i) = description;

        for (QObject* target : {static_cast<QObject*>(tile), static_cast<QObject*>(caption),
                                static_cast<QObject*>(description)}) {
            target->installEventFilter(this);
        }
    }
    hide();
}

void ClassSelectorPanel::showEvent(QShowEvent* event) {
    for (int i = 0; i < TaskClasses::count; ++i) {
        descriptions_.at(i)->setText(classes_.description(i));
    }
    QFrame::showEvent(event);
}

bool ClassSelectorPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const auto* widget = static_cast<QWidget*>(watched);
    if (mouse->button() != Qt::LeftButton || !widget->rect().contains(mouse->position().toPoint())) {
        return false;
    }
    Q_EMIT classChosen(watched->property(classIndexProperty).toInt());
    return true;
}

CategorySelectorPanel::CategorySelectorPanel(QWidget* area) : QFrame(area) {
    setObjectName(QStringLiteral("picCategorySelector"));
    setAutoFillBackground(true);
    setGeometry(twipsRect(designedLeft, designedTop, designedWidth, designedHeight));

    tvCategories_ = new QTreeWidget(this);
    tvCategories_->setObjectName(QStringLiteral("tvCategories"));
    tvCategories_->setHeaderHidden(true);
    tvCategories_->setRootIsDecorated(false);
    tvCategories_->setGeometry(twipsRect(120, 60, 2355, 4335));

    cmdCategorySelectorClose_ = new QPushButton(QStringLiteral("Close"), this);
    cmdCategorySelectorClose_->setObjectName(QStringLiteral("cmdCategorySelectorClose"));
    cmdCategorySelectorClose_->setGeometry(twipsRect(120, 4500, 2355, 315));

    connect(tvCategories_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node) { Q_EMIT categoryChosen(node); });
    connect(cmdCategorySelectorClose_, &QPushButton::clicked, this, &QWidget::hide);
    hide();
}

} // namespace vexo
