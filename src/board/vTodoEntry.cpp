#include "board/vTodoEntry.h"

#include "board/BoardLayout.h"
#include "board/ClassLabelRule.h"
#include "board/EntryHost.h"
#include "board/TwipsGeometry.h"
#include "categories/CategoryTable.h"
#include "categories/CategoryViews.h"
#include "document/TaskListDocument.h"
#include "document/mdStringMask.h"
#include "platform/Colors.h"
#include "platform/MessageBoxService.h"
#include "platform/Twips.h"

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
        return f;
    }();
    return font;
}

void place(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(twipsRect(left, top, width, height));
}

void setHeightOf(QWidget* widget, int height) {
    widget->resize(widget->width(), toPixels(height));
}

void setColors(QWidget* widget, std::int32_t background, std::int32_t foreground) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, toQColor(background));
    palette.setColor(QPalette::WindowText, toQColor(foreground));
    widget->setPalette(palette);
}

QLabel* makeLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    return label;
}

// The Shift argument of a key event: 1 Shift, 2 Ctrl, 4 Alt.
int shiftState(Qt::KeyboardModifiers modifiers) {
    return (modifiers.testFlag(Qt::ShiftModifier) ? 1 : 0) |
           (modifiers.testFlag(Qt::ControlModifier) ? 2 : 0) | (modifiers.testFlag(Qt::AltModifier) ? 4 : 0);
}

QStringList paragraphsOf(const QTextDocument& document) {
    QStringList paragraphs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        paragraphs.append(block.text());
    }
    return paragraphs;
}

int lineWidthOf(const QTextEdit& box) {
    return static_cast<int>(box.width() - 2 * box.frameWidth() - 2 * box.document()->documentMargin());
}

} // namespace

int countDisplayLines(const QStringList& paragraphs, const QFont& font, int lineWidth) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lineWidth);
            ++lines;
        }
        layout.endLayout();
    }
    return lines;
}

vTodoEntry::vTodoEntry(AppContext& context, EntryHost& host, QWidget* boardPanel)
    : context_(context), host_(host) {
    createControls(boardPanel);
}

vTodoEntry::~vTodoEntry() {
    delete pb_.data();
}

void vTodoEntry::createControls(QWidget* boardPanel) {
    pb_ = new QWidget(boardPanel);
    pb_->setObjectName(QStringLiteral("pb"));
    pb_->setAutoFillBackground(true);
    pb_->setFont(boldFont());
    place(pb_, 60, 360, 9225, 1530);

    lblClass_ = makeLabel(pb_, QStringLiteral("lblClass"));
    place(lblClass_, classLeft, 0, classWidth, designedHeight);

    txtSubject_ = new QTextEdit(pb_);
    txtSubject_->setObjectName(QStringLiteral("txtSubject"));
    txtSubject_->setAcceptRichText(false);
    txtSubject_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtSubject_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtSubject_->document()->setDocumentMargin(subjectMargin);
    QPalette subjectPalette = txtSubject_->palette();
    subjectPalette.setColor(QPalette::Base, toQColor(subjectBackground));
    txtSubject_->setPalette(subjectPalette);
    place(txtSubject_, subjectLeft, 0, subjectWidth, designedHeight);

    lblCategory_ = makeLabel(pb_, QStringLiteral("lblCategory"));
    lblCategory_->setFont(categoryFont());
    lblCategory_->setWordWrap(true);
    setColors(lblCategory_, categoryStartBackground, fromQColor(pb_->palette().color(QPalette::WindowText)));
    place(lblCategory_, categoryLeft, 0, categoryWidth, designedHeight);

    pbCheck_ = new QLabel(pb_);
    pbCheck_->setObjectName(QStringLiteral("pbCheck"));
    pbCheck_->setPixmap(QPixmap(QStringLiteral(":/icons/tick.png")));
    place(pbCheck_, 0, 0, checkWidth, checkHeight);
    pbCheck_->hide();

    for (QObject* control : {static_cast<QObject*>(lblClass_), static_cast<QObject*>(pbCheck_),
                             static_cast<QObject*>(lblCategory_), static_cast<QObject*>(txtSubject_)}) {
        control->installEventFilter(this);
    }
    connect(txtSubject_, &QTextEdit::textChanged, this, [this] {
        if (!settingText_) {
            onSubjectChanged();
        }
    });
}

void vTodoEntry::load() {
    lblClass_->setText(QStringLiteral("A"));
    setSubjectText(QString());
    onSubjectChanged();
    lblCategory_->setText(QStringLiteral("Not specified"));
    categoryID_ = QStringLiteral("0");
    pb_->resize(toPixels(categoryLeft + categoryWidth), pb_->height());
    updateClassColors();
    entryChanged_ = false;
}

void vTodoEntry::setHeight(int h) {
    if (h == height_) {
        return;
    }
    height_ = h;
    setHeightOf(lblClass_, h);
    setHeightOf(lblCategory_, h);
    setHeightOf(txtSubject_, h);
    setHeightOf(pb_, h);
}

void vTodoEntry::placeRow(int left, int top) {
    if (left == left_ && top == top_) {
        return;
    }
    left_ = left;
    top_ = top;
    pb_->move(toPixels(left), toPixels(top));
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
    setColors(lblCategory_, category.background, category.foreground);
    lblCategory_->setText(category.caption);
    writeTaskChild(tags::categoryId, categoryID_);
    host_.listChanged();
}

void vTodoEntry::setCategory(const QString& id) {
    categoryID_ = id;
    const CategoryLook look = context_.categories.getParamByCategoryID(id);
    setColors(lblCategory_, look.background, look.foreground);
    lblCategory_->setText(look.caption);
    writeTaskChild(tags::categoryId, categoryID_);
    host_.listChanged();
}

void vTodoEntry::setDescription(const QString& text) {
    setSubjectText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    onSubjectChanged();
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
    return countDisplayLines(paragraphsOf(*txtBoxObj.document()), txtBoxObj.font(), lineWidthOf(txtBoxObj));
}

void vTodoEntry::updateClassColors() {
    const ClassLabelLook look = classLabelLook(getClass());
    switch (look.outcome) {
    case ClassLabelLook::Outcome::Keep:
        return;
    case ClassLabelLook::Outcome::OutOfRange:
        context_.messages.showError(classIndexOutOfRangeMessage);
        return;
    case ClassLabelLook::Outcome::Apply:
        pbCheck_->setVisible(look.tickVisible);
        setColors(lblClass_, look.background, look.foreground);
        return;
    }
}

void vTodoEntry::setSubjectText(const QString& text) {
    settingText_ = true;
    txtSubject_->setPlainText(text);
    settingText_ = false;
}

void vTodoEntry::onSubjectChanged() {
    linesValid_ = false;
    host_.resize_components();
    entryChanged_ = true;
    writeTaskChild(tags::description, mdStringMask::maskLineBreaks(getDescription()));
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
    lastChild_ = child;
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
