#pragma once

#include "model/CategoryTable.h"
#include "model/ClassLabelRule.h"
#include "platform/XmlDocument.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class QLabel;
class QTextEdit;
class QTreeWidgetItem;
class QWidget;

namespace vexo {

class EntryHost;
class EntryRow;
class MessageBoxService;

// One row of the task board: class label, tick, subject box and category label on the row
// panel pb, which lives on the board panel. Every edit goes straight into the bound TASK
// element. The subject box holds "\n" line breaks; the entry speaks CR LF to everyone else.
//
// Most of a long board is out of sight, and its widgets are the dear part of opening a list:
// an entry keeps its state without a row and gets one from its host when it is needed (in view,
// focused, or asked for its widgets). Once it has a row, the subject box holds its text.
class vTodoEntry : public QObject {
    Q_OBJECT
public:
    // The entry starts without a row, or takes over the given one; load() then gives it the
    // state of a fresh entry.
    vTodoEntry(const CategoryTable& categories, MessageBoxService& messages, EntryHost& host,
               std::unique_ptr<EntryRow> row = nullptr);
    ~vTodoEntry() override;
    Q_DISABLE_COPY_MOVE(vTodoEntry)

    // The entry's Load: class A, empty text (laid out and marked as a change), "Not specified".
    // The board stores the entry first, so that the layout this triggers finds it.
    void load();

    void setHeight(int h);
    void setTaskDOMElement(const xml::Node& el);
    void autoResize();
    bool isChanged() const { return entryChanged_; }
    void setAsNotChanged() { entryChanged_ = false; }
    void setClass(const QString& s);
    QString getClass() const;
    bool isSetAsDeleted() const;
    void setCategoryFromTVNode(const QTreeWidgetItem& node);
    void setCategory(const QString& id);
    // The same with the category's look already looked up.
    void setCategory(const QString& id, const CategoryLook& look);
    QString getCategoryID() const { return categoryID_; }
    void setDescription(const QString& text);
    QString getDescription() const;
    void setFocusA();
    // Display lines of a subject box at its width, the empty line after a final break counted.
    int getTextBoxLines(const QTextEdit& txtBoxObj) const;
    void updateClassColors();

    // The row's width on the board, in twips, whether or not it has widgets.
    static constexpr int rowWidth = 9180;
    // What assistive technology says of the task: text, class in words, category.
    QString spokenName() const;

    // Shows the entry's state on a row (new or kept from the previous build), silently: the
    // list and the layout stay as they are.
    void attachRow(std::unique_ptr<EntryRow> row);
    // Hands the row back for the next build; the entry is then no longer reachable through it.
    std::unique_ptr<EntryRow> releaseRow();
    bool hasRow() const { return row_ != nullptr; }

    // The row panel and its geometry on the board, in twips; asked for, the entry gets its row.
    QWidget* panel();
    // The one control of the row that takes the focus.
    QWidget* subjectBox();
    int rowHeight() const { return height_; }
    int rowTop() const { return top_; }
    void placeRow(int left, int top);
    const xml::Node& taskElement() const { return taskElement_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QObject*, 4> controls() const;
    void needRow();
    void showStateOnRow();
    void showClassLook();
    void showCategoryLook();
    void applyHeight();
    int countLines();
    void setSubjectText(const QString& text);
    void onSubjectChanged();
    // The row's height and the list's mark after the box's text changed.
    void showSubjectChange();
    void writeTaskChild(const QString& name, const QString& text);
    // The subject box carries the entry's spoken name, for the screen reader that follows the focus.
    void showSpokenName();

    const CategoryTable& categories_;
    MessageBoxService& messages_;
    EntryHost& host_;
    std::unique_ptr<EntryRow> row_;
    QLabel* lblClass_ = nullptr;
    QLabel* pbCheck_ = nullptr;
    QTextEdit* txtSubject_ = nullptr;
    QLabel* lblCategory_ = nullptr;

    QString classText_;
    // The class colours and tick last applied; DELETE and unknown letters keep them.
    ClassLabelLook classLook_;
    QString categoryID_;
    CategoryLook categoryLook_;
    // The text while the entry has no row, "\n" line breaks.
    QString subjectText_;
    bool entryChanged_ = false;
    xml::Node taskElement_;

    int height_ = 0;
    int top_ = -1;
    int left_ = -1;
    // The line count of the subject text, valid until the text or the box's width changes.
    int cachedLines_ = 0;
    int cachedWidth_ = -1;
    bool linesValid_ = false;
    bool settingText_ = false;
    QMetaObject::Connection subjectChanged_;
};

} // namespace vexo
