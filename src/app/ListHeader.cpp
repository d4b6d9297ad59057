/*
 * Shows a list's title and file path in two line boxes and writes title edits back into the
 * document. showTitle stores the title's node; from then on typing reaches that node through
 * onTitleChanged, which also marks the list as changed. Without a node, typing changes no list.
 */
#include "app/ListHeader.h"

#include "model/TaskList.h"
#include "platform/Twips.h"

#include <QLineEdit>

namespace vexo {

namespace {

QLineEdit* makeLineBox(QWidget* parent, const QString& name, const QString& toolTip) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setFrame(false);
    box->setToolTip(toolTip);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    box->setPalette(palette);
    return box;
}

} // namespace

ListHeader::ListHeader(QWidget& window, TaskList& list) : list_(list) {
    txtListTitle_ = makeLineBox(&window, QStringLiteral("txtListTitle"), QStringLiteral("Task LIst Title"));
    QFont titleFont = txtListTitle_->font();
    titleFont.setStyleHint(QFont::SansSerif);
    titleFont.setPointSizeF(8.25);
    titleFont.setBold(true);
    txtListTitle_->setFont(titleFont);
    txtListTitle_->setGeometry(twipsRect(0, 840, 3435, 255));
    txtFilePath_ = makeLineBox(&window, QStringLiteral("txtFilePath"), QStringLiteral("Task List File Path"));
    txtFilePath_->setReadOnly(true);
    txtFilePath_->setGeometry(twipsRect(3420, 840, 6555, 255));
    // Named by what they hold; a screen reader reads the text as their value.
    txtListTitle_->setAccessibleName(QStringLiteral("Task list title"));
    txtFilePath_->setAccessibleName(QStringLiteral("Task list file path"));
    // The connection ends with the box, which the window owns, but the lambda captures this: the
    // header must live as long as the box can signal.
    QObject::connect(txtListTitle_, &QLineEdit::textChanged, txtListTitle_,
                     [this](const QString& text) { onTitleChanged(text); });
    // A closed list's title takes no more typing (and keeps no handle of its document).
    QObject::connect(&list_, &TaskList::replaced, txtListTitle_, [this] {
        if (!list_.document()) {
            titleElement_ = xml::Node();
        }
    });
}

void ListHeader::showTitle(const xml::Node& titleElement) {
    titleElement_ = titleElement;
    // setText emits textChanged before it returns; without the flag, merely showing a title would
    // mark the list as changed.
    settingTitle_ = true;
    txtListTitle_->setText(titleElement.text());
    settingTitle_ = false;
}

void ListHeader::showPath(const QString& text) {
    txtFilePath_->setText(text);
}

void ListHeader::showNoList() {
    txtListTitle_->setText(QString());
    txtFilePath_->setText(QStringLiteral("List not loaded"));
}

void ListHeader::onTitleChanged(const QString& text) {
    // showNoList clears the title without setting the flag; at start-up the null node stops that
    // signal here.
    if (settingTitle_ || titleElement_.isNull()) {
        return;
    }
    titleElement_.setText(text);
    list_.markChanged();
}

} // namespace vexo
