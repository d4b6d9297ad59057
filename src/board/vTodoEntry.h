#pragma once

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

class CategoryTable;
struct CategoryLook;
class EntryHost;
class EntryRow;
class MessageBoxService;

// One row of the task board: class label, tick, subject box and category label on the row
// panel pb, which lives on the board panel. Every edit goes straight into the bound TASK
// element. The subject box holds "\n" line breaks; the entry speaks CR LF to everyone else.
class vTodoEntry : public QObject {
    Q_OBJECT
public:
    // The entry takes over a row (new or kept from the previous build); load() then gives it
    // the state of a fresh entry.
    vTodoEntry(const CategoryTable& categories, MessageBoxService& messages, EntryHost& host,
               std::unique_ptr<EntryRow> row);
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

    // Hands the row back for the next build; the entry is then no longer reachable through it.
    std::unique_ptr<EntryRow> releaseRow();

    // The row panel and its geometry on the board, in twips.
    QWidget* panel() const;
    // The one control of the row that takes the focus.
    QWidget* subjectBox() const;
    int rowHeight() const { return height_; }
    int rowTop() const { return top_; }
    void placeRow(int left, int top);
    const xml::Node& taskElement() const { return taskElement_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QObject*, 4> controls() const;
    void setSubjectText(const QString& text);
    void onSubjectChanged();
    // The row's height and the list's mark after the box's text changed.
    void showSubjectChange();
    void writeTaskChild(const QString& name, const QString& text);

    const CategoryTable& categories_;
    MessageBoxService& messages_;
    EntryHost& host_;
    std::unique_ptr<EntryRow> row_;
    QLabel* lblClass_ = nullptr;
    QLabel* pbCheck_ = nullptr;
    QTextEdit* txtSubject_ = nullptr;
    QLabel* lblCategory_ = nullptr;

    QString categoryID_;
    bool entryChanged_ = false;
    xml::Node taskElement_;

    int height_ = 0;
    int top_ = -1;
    int left_ = -1;
    // The line count of the subject box, valid until its text or width changes.
    int cachedLines_ = 0;
    int cachedWidth_ = -1;
    bool linesValid_ = false;
    bool settingText_ = false;
    QMetaObject::Connection subjectChanged_;
};

} // namespace vexo
