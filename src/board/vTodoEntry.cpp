#include "board/vTodoEntry.h"

#include "board/EntryHost.h"
#include "board/EntryRow.h"
#include "categories/CategoryViews.h"
#include "document/TaskListDocument.h"
#include "document/mdStringMask.h"
#include "model/BoardLayout.h"
#include "model/CategoryTable.h"
#include "model/ClassLabelRule.h"
#include "model/TaskClasses.h"
#include "model/TaskSpeech.h"
#include "platform/MessageBoxService.h"
#include "platform/Twips.h"
#include "widgets/Colors.h"
#include "widgets/Keys.h"
#include "widgets/Pictures.h"
#include "widgets/WidgetLook.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTreeWidgetItem>
#include <optional>

namespace vexo {

namespace {

// Designed places inside the row panel, in twips.
constexpr int classLeft = 0, classWidth = 525;
constexpr int checkWidth = 465, checkHeight = 480;
constexpr int subjectLeft = 480, subjectWidth = 7395;
constexpr int categoryLeft = 7860, categoryWidth = 1320;
static_assert(vTodoEntry::rowWidth == categoryLeft + categoryWidth);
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
    static const QPixmap picture = loadPicture(QStringLiteral(":/icons/tick.png"));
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

// Forward for Tab, backward for Shift+Tab, as the box moves the focus on; nothing for other keys.
std::optional<bool> tabDirection(const QKeyEvent& key) {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        return std::nullopt;
    }
    if (key.key() == Qt::Key_Backtab || (key.key() == Qt::Key_Tab && key.modifiers() & Qt::ShiftModifier)) {
        return false;
    }
    if (key.key() == Qt::Key_Tab) {
        return true;
    }
    return std::nullopt;
}

// What a key of the subject box does beyond typing: Alt+Down opens the class pop-up,
// Alt+Shift+Down the category pop-up, Ctrl+1 to Ctrl+6 choose A, B, C, D, DONE and DELETE. None of
// them types anything or is a key of the window or the text box.
enum class SubjectKey { None, ClassSelector, CategorySelector, ChooseClass };

SubjectKey subjectKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (key.key() == Qt::Key_Down && modifiers == Qt::AltModifier) {
        return SubjectKey::ClassSelector;
    }
    if (key.key() == Qt::Key_Down && modifiers == (Qt::AltModifier | Qt::ShiftModifier)) {
        return SubjectKey::CategorySelector;
    }
    if (key.key() >= Qt::Key_1 && key.key() < Qt::Key_1 + TaskClasses::count &&
        modifiers == Qt::ControlModifier) {
        return SubjectKey::ChooseClass;
    }
    return SubjectKey::None;
}

int lineWidthOf(const QTextEdit& box) {
    return static_cast<int>(box.width() - 2 * box.frameWidth() - 2 * box.document()->documentMargin());
}

} // namespace

vTodoEntry::vTodoEntry(const CategoryTable& categories, MessageBoxService& messages, EntryHost& host,
                       std::unique_ptr<EntryRow> row)
    : categories_(categories), messages_(messages), host_(host) {
    if (row) {
        attachRow(std::move(row));
    }
}

vTodoEntry::~vTodoEntry() = default;

void vTodoEntry::attachRow(std::unique_ptr<EntryRow> row) {
    row_ = std::move(row);
    lblClass_ = row_->lblClass;
    pbCheck_ = row_->pbCheck;
    txtSubject_ = row_->txtSubject;
    lblCategory_ = row_->lblCategory;
    showStateOnRow();
    for (QObject* control : controls()) {
        control->installEventFilter(this);
    }
    row_->entry = this;
    subjectChanged_ = connect(txtSubject_, &QTextEdit::textChanged, this, [this] {
        if (!settingText_) {
            onSubjectChanged();
        }
    });
}

std::unique_ptr<EntryRow> vTodoEntry::releaseRow() {
    if (!row_) {
        return nullptr;
    }
    subjectText_ = txtSubject_->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
    for (QObject* control : controls()) {
        control->removeEventFilter(this);
    }
    disconnect(subjectChanged_);
    row_->entry = nullptr;
    lblClass_ = pbCheck_ = lblCategory_ = nullptr;
    txtSubject_ = nullptr;
    return std::move(row_);
}

void vTodoEntry::showStateOnRow() {
    lblClass_->setText(classText_);
    showClassLook();
    showCategoryLook();
    // Always set, even when empty: a kept row must not offer the last build's undo steps.
    setSubjectText(subjectText_);
    subjectText_.clear();
    row_->resize(toPixels(rowWidth), row_->height());
    applyHeight();
    if (top_ >= 0) {
        row_->move(toPixels(left_), toPixels(top_));
    }
    showSpokenName();
}

std::array<QObject*, 4> vTodoEntry::controls() const {
    return {lblClass_, pbCheck_, lblCategory_, txtSubject_};
}

void vTodoEntry::needRow() {
    if (!row_) {
        host_.giveRow(*this);
    }
}

QWidget* vTodoEntry::panel() {
    needRow();
    return row_.get();
}

QWidget* vTodoEntry::subjectBox() {
    needRow();
    return txtSubject_;
}

void vTodoEntry::load() {
    classText_ = classLetters::newTask;
    subjectText_.clear();
    categoryID_ = QStringLiteral("0");
    categoryLook_ = {lightSchemeText, categoryStartBackground, QStringLiteral("Not specified")};
    if (row_) {
        showStateOnRow();
    }
    onSubjectChanged();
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
    const QString classKeys = QStringLiteral(
        "Class: click, or Alt+Down in the text; Ctrl+1 to Ctrl+6 set A, B, C, D, DONE, DELETE");
    lblClass->setToolTip(classKeys);

    txtSubject = new QTextEdit(this);
    txtSubject->setObjectName(QStringLiteral("txtSubject"));
    txtSubject->setAcceptRichText(false);
    // A multi-line text box of the desktop the forms were made for takes no tabs: Tab moves on.
    txtSubject->setTabChangesFocus(true);
    txtSubject->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtSubject->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtSubject->document()->setDocumentMargin(subjectMargin);
    txtSubject->setAccessibleDescription(TaskSpeech::keys());
    placeTwips(txtSubject, subjectLeft, 0, subjectWidth, designedHeight);

    lblCategory = makeLabel(this, QStringLiteral("lblCategory"));
    lblCategory->setFont(categoryFont());
    lblCategory->setWordWrap(true);
    placeTwips(lblCategory, categoryLeft, 0, categoryWidth, designedHeight);
    lblCategory->setToolTip(QStringLiteral("Category: click, or Alt+Shift+Down in the text"));

    pbCheck = new QLabel(this);
    pbCheck->setObjectName(QStringLiteral("pbCheck"));
    pbCheck->setPixmap(tickPicture());
    pbCheck->setToolTip(classKeys);
    placeTwips(pbCheck, 0, 0, checkWidth, checkHeight);
    pbCheck->hide();
}

void vTodoEntry::setHeight(int h) {
    if (h == height_) {
        return;
    }
    height_ = h;
    applyHeight();
}

void vTodoEntry::applyHeight() {
    if (!row_) {
        return;
    }
    setHeightOf(lblClass_, height_);
    setHeightOf(lblCategory_, height_);
    setHeightOf(txtSubject_, height_);
    setHeightOf(row_.get(), height_);
}

void vTodoEntry::placeRow(int left, int top) {
    if (left == left_ && top == top_) {
        return;
    }
    left_ = left;
    top_ = top;
    if (row_) {
        row_->move(toPixels(left), toPixels(top));
    }
}

void vTodoEntry::setTaskDOMElement(const xml::Node& el) {
    taskElement_ = el;
}

void vTodoEntry::autoResize() {
    const QTextEdit& box = row_ ? *txtSubject_ : host_.measuringBox();
    const int width = lineWidthOf(box);
    if (!linesValid_ || width != cachedWidth_) {
        cachedLines_ = countLines();
        cachedWidth_ = width;
        linesValid_ = true;
    }
    setHeight(BoardLayout::rowHeightForLines(cachedLines_));
}

int vTodoEntry::countLines() {
    if (row_) {
        return getTextBoxLines(*txtSubject_);
    }
    QTextEdit& box = host_.measuringBox();
    box.document()->setPlainText(subjectText_);
    return getTextBoxLines(box);
}

void vTodoEntry::setClass(const QString& s) {
    classText_ = s;
    if (row_) {
        lblClass_->setText(s);
    }
    updateClassColors();
    if (s == classLetters::deleted) {
        host_.noteDeletedTaskAvailable();
    }
    showSpokenName();
    writeTaskChild(tags::taskClass, s);
    host_.listChanged();
}

QString vTodoEntry::getClass() const {
    return classText_;
}

bool vTodoEntry::isSetAsDeleted() const {
    return getClass() == classLetters::deleted;
}

void vTodoEntry::setCategoryFromTVNode(const QTreeWidgetItem& node) {
    const Category category = CategoryViews::categoryOf(&node);
    categoryID_ = category.id;
    categoryLook_ = {category.foreground, category.background, category.caption};
    showCategoryLook();
    showSpokenName();
    writeTaskChild(tags::categoryId, categoryID_);
    host_.listChanged();
}

void vTodoEntry::setCategory(const QString& id) {
    setCategory(id, categories_.getParamByCategoryID(id));
}

void vTodoEntry::setCategory(const QString& id, const CategoryLook& look) {
    categoryID_ = id;
    categoryLook_ = look;
    showCategoryLook();
    showSpokenName();
    writeTaskChild(tags::categoryId, categoryID_);
    host_.listChanged();
}

void vTodoEntry::showCategoryLook() {
    if (row_) {
        setWindowColors(*lblCategory_, categoryLook_.background, categoryLook_.foreground);
        lblCategory_->setText(categoryLook_.caption);
    }
}

QString vTodoEntry::spokenName() const {
    return TaskSpeech::name(getDescription(), classText_, categoryLook_.caption);
}

void vTodoEntry::showSpokenName() {
    if (row_) {
        txtSubject_->setAccessibleName(spokenName());
    }
}

void vTodoEntry::setDescription(const QString& text) {
    QString shown = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (row_) {
        setSubjectText(shown);
    } else {
        subjectText_ = std::move(shown);
    }
    // Shown, not written back: the box turns a lone CR or LF into a line break, and a list
    // opened and saved without an edit keeps every text byte for byte.
    showSubjectChange();
    entryChanged_ = false;
}

QString vTodoEntry::getDescription() const {
    if (!row_ && subjectText_.isEmpty()) {
        return {};
    }
    // The raw text keeps non-breaking spaces; blocks and line separators are line breaks. A text
    // without a row goes through a document as its box would take it.
    QTextDocument rowless;
    if (!row_) {
        rowless.setPlainText(subjectText_);
    }
    QString text = (row_ ? txtSubject_->document() : &rowless)->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return text;
}

void vTodoEntry::setFocusA() {
    subjectBox()->setFocus();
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
        classLook_ = look;
        showClassLook();
        return;
    }
}

void vTodoEntry::showClassLook() {
    if (row_) {
        pbCheck_->setVisible(classLook_.tickVisible);
        setWindowColors(*lblClass_, classLook_.background, classLook_.foreground);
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
    showSpokenName();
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
    if (watched == txtSubject_ && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
        // A click lands where the user sees it; any other way in, the row may be out of sight.
        host_.entryFocused(*this);
    }
    if (watched == txtSubject_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (host_.Form_KeyDown(key->key(), keys::shiftState(key->modifiers()))) {
            return true;
        }
        switch (subjectKey(*key)) {
        case SubjectKey::ClassSelector:
            host_.focusClassSelector(*this);
            return true;
        case SubjectKey::CategorySelector:
            host_.focusCategorySelector(*this);
            return true;
        case SubjectKey::ChooseClass:
            host_.chooseClassByKey(*this, key->key() - Qt::Key_1);
            return true;
        case SubjectKey::None:
            break;
        }
        if (const std::optional<bool> forward = tabDirection(*key)) {
            host_.tabbingFrom(*this, *forward);
        }
        if (key->key() == Qt::Key_Escape) {
            host_.focusWindow();
        }
    }
    return false;
}

} // namespace vexo
