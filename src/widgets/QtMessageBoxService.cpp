/*
 * Shows requests for a message or a choice as modal Qt dialogs and turns their outcome into plain
 * answer values. Both functions build a dialog on the stack with the active window as its parent,
 * block in exec() until it ends, and read the result before the dialog is destroyed. Dialogs that
 * ask Yes or No get the ButtonsOnly filter; an Ok message goes without it and can be dismissed by
 * Escape or the close button too.
 */
#include "widgets/QtMessageBoxService.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vexo {

namespace {

QMessageBox::Icon toQt(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Information:
        return QMessageBox::Information;
    }
    // Reached only by a value outside the four enumerators. The switch has no default, so a
    // compiler can warn when a new enumerator gets no case.
    return QMessageBox::NoIcon;
}

// Escape and the close button do nothing: a question is answered by one of its buttons only,
// so that no key pressed in haste counts as an answer.
class ButtonsOnly : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            event->ignore();
            // Returning true keeps the event from the dialog, whose own handling would end exec()
            // without a button.
            return true;
        }
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

MessageAnswer QtMessageBoxService::show(const MessageBoxRequest& request) {
    const bool yesNo = request.buttons == MessageButtons::YesNo;
    QMessageBox box(toQt(request.icon), request.title, request.text,
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    QApplication::activeWindow());
    // The texts quote paths, captions and error descriptions: shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    ButtonsOnly buttonsOnly;
    if (yesNo) {
        box.installEventFilter(&buttonsOnly);
    }
    const int answer = box.exec();
    // An Ok box has a single answer, so the value of exec() does not matter here.
    if (!yesNo) {
        return MessageAnswer::Ok;
    }
    return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

ChoiceAnswer QtMessageBoxService::askChoice(const ChoiceRequest& request) {
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("dlgChoice"));
    dialog.setWindowTitle(request.title);
    // The layout belongs to the dialog, so each widget added to it becomes a child of the dialog
    // and is deleted with it.
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(request.text);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    auto* items = new QListWidget;
    items->setObjectName(QStringLiteral("lstChoices"));
    items->addItems(request.items);
    items->setCurrentRow(0);
    layout->addWidget(items);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No);
    layout->addWidget(buttons);
    QObject::connect(buttons->button(QDialogButtonBox::Yes), &QPushButton::clicked, &dialog,
                     &QDialog::accept);
    QObject::connect(buttons->button(QDialogButtonBox::No), &QPushButton::clicked, &dialog, &QDialog::reject);
    ButtonsOnly buttonsOnly;
    dialog.installEventFilter(&buttonsOnly);
    items->setFocus();
    const bool yes = dialog.exec() == QDialog::Accepted;
    // The row is returned with No as well. An empty list has no current row: currentRow() gives
    // -1, which becomes 0.
    return {yes, std::max(items->currentRow(), 0)};
}

} // namespace vexo
