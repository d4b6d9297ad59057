#pragma once

#include "model/TaskClasses.h"

#include <QFrame>
#include <array>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vexo {

class ClickArea;

// The class pop-up picClassMenu: six tiles A, B, C | D, DONE, DELETE. A click on a tile or
// one of its labels chooses that class, and so do Enter and Space on the focused tile; the arrow
// keys move between the tiles as they are laid out, Escape asks to close without a choice.
class ClassSelectorPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int designedLeft = 660;
    static constexpr int designedTop = 120;
    static constexpr int designedWidth = 5835;
    static constexpr int designedHeight = 2955;

    ClassSelectorPanel(const TaskClasses& classes, QWidget* area);
    Q_DISABLE_COPY_MOVE(ClassSelectorPanel)

    // The tile of the class with this index takes the focus.
    void focusTile(int index);

Q_SIGNALS:
    void classChosen(int index);
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The descriptions are read at start-up, after the panel was built.
    void showEvent(QShowEvent* event) override;

private:
    bool moveFocus(int from, int key);

    const TaskClasses& classes_;
    std::array<ClickArea*, TaskClasses::count> tiles_{};
    std::array<QLabel*, TaskClasses::count> descriptions_{};
};

// The category pop-up picCategorySelector: the tree of the list's categories and Close. A click
// on a node or Enter on the current one chooses it; Close and Escape ask to close.
class CategorySelectorPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int designedLeft = 5220;
    static constexpr int designedTop = 1020;
    static constexpr int designedWidth = 2655;
    static constexpr int designedHeight = 4935;

    explicit CategorySelectorPanel(QWidget* area);
    Q_DISABLE_COPY_MOVE(CategorySelectorPanel)

    QTreeWidget* tree() const { return tvCategories_; }

Q_SIGNALS:
    void categoryChosen(QTreeWidgetItem* node);
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* tvCategories_ = nullptr;
    QPushButton* cmdCategorySelectorClose_ = nullptr;
};

} // namespace vexo
