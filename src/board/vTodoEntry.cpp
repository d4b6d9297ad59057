#include "board/vTodoEntry.h"

#include "board/BoardLayout.h"
#include "board/ClassLabelRule.h"
#include "board/EntryHost.h"
#include "board/EntryRow.h"
#include "categories/CategoryTable.h"
#include "categories/CategoryViews.h"
#include "document/TaskListDocument.h"
#include "document/mdStringMask.h"
#include "platform/Colors.h"
#include "platform/MessageBoxService.h"
#include "platform/Twips.h"
#include "platform/WidgetLook.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTreeWidgetItem>

namespace vexo {

namespace {

// Designed places inside the row panel, in twips.
constexpr int classLeft = 0, classWidth = 525;
constexpr int checkWidth = 465, checkHeight = 480;
constexpr int subjectLeft = 480, subjectWidth = 7395;
constexpr int categoryLeft = 7860, categoryWidth = 1320;
constexpr int designedHeight = 1035;
constexpr std::int32_t subjectBackground = 0x00FFFFFF;
constexpr std::int32_t categoryStartBackground = 0x00C0FFFF;
// The subject box keeps a small inner margin so that one line fits a 450-twip row.
constexpr qreal subjectMargin = 2;

const QFont& boldFont() {
    static const QFont font = [] {
        QFont f;
        f.setStyleHint(QFont::SansSerif);
        f.setPointSizeF(12);
        f.setBold(true);
        return f;
    }();
    return font;
}

const QFont& categoryFont() {
    static const QFont font = [] {
        QFont f;
        f.setStyleHint(QFont::SansSerif);
        f.setPointSizeF(9.75);
        // Set outright, or the label would take the row's bold.
        f.setBold(false);
        return f;
    }();
    return font;
}

const QPalette& subjectPalette() {
    static const QPalette palette = [] {
        QPalette p;
        p.setColor(QPalette::Base, toQColor(subjectBackground));
        p.setColor(QPalette::Text, toQColor(lightSchemeText));
        return p;
    }();
    return palette;
}

void setHeightOf(QWidget* widget, int height) {
    widget->resize(widget->width(), toPixels(height));
}

// Decoded once; every entry shares it.
const QPixmap& tickPicture() {
    static const QPixmap picture(QStringLiteral(":/icons/tick.png"));
    return picture;
}

QLabel* makeLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    // Class letters and category captions come from the list: shown as typed, never as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The Shift argument of a key event: 1 Shift, 2 Ctrl, 4 Alt.
int shiftState(Qt::KeyboardModifiers modifiers) {
    return (modifiers.testFlag(Qt::ShiftModifier) ? 1 : 0) |
           (modifiers.testFlag(Qt::ControlModifier) ? 2 : 0) | (modifiers.testFlag(Qt::AltModifier) ? 4 : 0);
}

int lineWidthOf(const QTextEdit& box) {
    return static_cast<int>(box.width() - 2 * box.frameWidth() - 2 * box.document()->documentMargin());
}

} // namespace

vTodoEntry::vTodoEntry(const CategoryTable& categories, MessageBoxService& messages, EntryHost& host,
                       std::unique_ptr<EntryRow> row)
    : categories_(categories), messages_(messages), host_(host), row_(std::move(row)),
      lblClass_(row_->lblClass), pbCheck_(row_->pbCheck), txtSubject_(row_->txtSubject),
      lblCategory_(row_->lblCategory) {
    for (QObject* control : controls()) {
        control->installEventFilter(this);
    }
    subjectChanged_ = connect(txtSubject_, &QTextEdit::textChanged, this, [this] {
        if (!settingText_) {
            onSubjectChanged();
        }
    });
}

vTodoEntry::~vTodoEntry() = default;

std::unique_ptr<EntryRow> vTodoEntry::releaseRow() {
    for (QObject* control : controls()) {
        control->removeEventFilter(this);
    }
    disconnect(subjectChanged_);
    return std::move(row_);
}

std::array<QObject*, 4> vTodoEntry::controls() const {
    return {lblClass_, pbCheck_, lblCategory_, txtSubject_};
}

QWidget* vTodoEntry::panel() const {
    return row_.get();
}

QWidget* vTodoEntry::subjectBox() const {
    return txtSubject_;
}

void vTodoEntry::load() {
    lblClass_->setText(QStringLiteral("A"));
    if (!txtSubject_->document()->isEmpty()) {
        setSubjectText(QString());
    }
    onSubjectChanged();
    lblCategory_->setText(QStringLiteral("Not specified"));
    setWindowColors(*lblCategory_, categoryStartBackground, lightSchemeText);
    categoryID_ = QStringLiteral("0");
    row_->resize(toPixels(categoryLeft + categoryWidth), row_->height());
    updateClassColors();
    entryChanged_ = false;
}

EntryRow::EntryRow(QWidget* boardPanel) : QWidget(boardPanel) {
    setObjectName(QStringLiteral("pb"));
    setAutoFillBackground(true);
    setFont(boldFont());
    // Set on the row before it has children, which inherit it: the subject box takes its colours
    // from it without a palette change of its own, and the labels do not draw with these roles.
    setPalette(subjectPalette());
    placeTwips(this, 60, 360, 9225, 1530);

    lblClass = makeLabel(this, QStringLiteral("lblClass"));
    placeTwips(lblClass, classLeft, 0, classWidth, designedHeight);

    txtSubject = new QTextEdit(this);
    txtSubject->setObjectName(QStringLiteral("txtSubject"));
    txtSubject->setAcceptRichText(false);
    // A multi-line text box of the desktop the forms were made for takes no tabs: Tab moves on.
    txtSubject->setTabChangesFocus(true);
    txtSubject->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtSubject->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtSubject->document()->setDocumentMargin(subjectMargin);
    placeTwips(txtSubject, subjectLeft, 0, subjectWidth, designedHeight);

    lblCategory = makeLabel(this, QStringLiteral("lblCategory"));
    lblCategory->setFont(categoryFont());
    lblCategory->setWordWrap(true);
    placeTwips(lblCategory, categoryLeft, 0, categoryWidth, designedHeight);

    pbCheck = new QLabel(this);
    pbCheck->setObjectName(QStringLiteral("pbCheck"));
    pbCheck->setPixmap(tickPicture());
    placeTwips(pbCheck, 0, 0, checkWidth, checkHeight);
    pbCheck->hide();
}

void vTodoEntry::setHeight(int h) {
    if (h == height_) {
        return;
    }
    height_ = h;
    setHeightOf(lblClass_, h);
    setHeightOf(lblCategory_, h);
    setHeightOf(txtSubject_, h);
    setHeightOf(row_.get(), h);
}

void vTodoEntry::placeRow(int left, int top) {
    if (left == left_ && top == top_) {
        return;
    }
    left_ = left;
    top_ = top;
    row_->move(toPixels(left), toPixels(top));
}

void vTodoEntry::setTaskDOMElement(const xml::Node& el) {
    taskElement_ = el;
}

void vTodoEntry::autoResize() {
    const int width = lineWidthOf(*txtSubject_);
    if (!linesValid_ || width != cachedWidth_) {
        cachedLines_ = getTextBoxLines(*txtSubject_);
        cachedWidth_ = width;
        linesValid_ = true;
    }
    setHeight(BoardLayout::rowHeightForLines(cachedLines_));
}

void vTodoEntry::setClass(const QString& s) {
    lblClass_->setText(s);
    updateClassColors();
    if (s == QStringLiteral("F")) {
        host_.noteDeletedTaskAvailable();
    }
    writeTaskChild(tags::taskClass, s);
    host_.listChanged();
}

QString vTodoEntry::getClass() const {
    return lblClass_->text();
}

bool vTodoEntry::isSetAsDeleted() const {
    return getClass() == QStringLiteral("F");
}

void vTodoEntry::setCategoryFromTVNode(const QTreeWidgetItem& node) {
    const Category category = CategoryViews::categoryOf(&node);
    categoryID_ = category.id;
    setWindowColors(*lblCategory_, category.background, category.foreground);
    lblCategory_->setText(category.caption);
    writeTaskChild(tags::categoryId, categoryID_);
    host_.listChanged();
}

void vTodoEntry::setCategory(const QString& id) {
    setCategory(id, categories_.getParamByCategoryID(id));
}

void vTodoEntry::setCategory(const QString& id, const CategoryLook& look) {
    categoryID_ = id;
    setWindowColors(*lblCategory_, look.background, look.foreground);
    lblCategory_->setText(look.caption);
    writeTaskChild(tags::categoryId, categoryID_);
    host_.listChanged();
}

void vTodoEntry::setDescription(const QString& text) {
    setSubjectText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Shown, not written back: the box turns a lone CR or LF into a line break, and a list
    // opened and saved without an edit keeps every text byte for byte.
    showSubjectChange();
    entryChanged_ = false;
}

QString vTodoEntry::getDescription() const {
    // The raw text keeps non-breaking spaces; blocks and line separators are line breaks.
    QString text = txtSubject_->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return text;
}

void vTodoEntry::setFocusA() {
    txtSubject_->setFocus();
}

int vTodoEntry::getTextBoxLines(const QTextEdit& txtBoxObj) const {
    // The box's own layout, at the width the box gives its text once shown (its scroll bars are
    // off): the text is shaped once, for the count and the display alike.
    QTextDocument& document = *txtBoxObj.document();
    const qreal textWidth = txtBoxObj.width() - 2 * txtBoxObj.frameWidth();
    if (document.textWidth() != textWidth) {
        document.setTextWidth(textWidth);
    }
    document.documentLayout()->documentSize();
    int lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        lines += block.layout()->lineCount();
    }
    return lines;
}

void vTodoEntry::updateClassColors() {
    const ClassLabelLook look = classLabelLook(getClass());
    switch (look.outcome) {
    case ClassLabelLook::Outcome::Keep:
        return;
    case ClassLabelLook::Outcome::OutOfRange:
        messages_.showError(classIndexOutOfRangeMessage);
        return;
    case ClassLabelLook::Outcome::Apply:
        pbCheck_->setVisible(look.tickVisible);
        setWindowColors(*lblClass_, look.background, look.foreground);
        return;
    }
}

void vTodoEntry::setSubjectText(const QString& text) {
    settingText_ = true;
    txtSubject_->document()->setPlainText(text);
    settingText_ = false;
}

void vTodoEntry::onSubjectChanged() {
    showSubjectChange();
    entryChanged_ = true;
    writeTaskChild(tags::description, mdStringMask::maskLineBreaks(getDescription()));
}

void vTodoEntry::showSubjectChange() {
    linesValid_ = false;
    host_.resize_components();
    host_.listChanged();
}

void vTodoEntry::writeTaskChild(const QString& name, const QString& text) {
    if (taskElement_.isNull()) {
        return;
    }
    const xml::Node child = taskElement_.selectSingleNode(name);
    if (child.isNull()) {
        return;
    }
    child.setText(text);
}

bool vTodoEntry::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const auto* widget = static_cast<QWidget*>(watched);
        if (mouse->button() != Qt::LeftButton || !widget->rect().contains(mouse->position().toPoint())) {
            return false;
        }
        if (watched == lblClass_ || watched == pbCheck_) {
            host_.viewClassSelector(*this);
            return true;
        }
        if (watched == lblCategory_) {
            host_.viewCategorySelector(*this);
            return true;
        }
    }
    if (watched == txtSubject_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (host_.Form_KeyDown(key->key(), shiftState(key->modifiers()))) {
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            host_.focusWindow();
        }
    }
    return false;
}

} // namespace vexo
