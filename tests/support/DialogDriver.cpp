/*
 * Drives modal dialogs from a test. Since open() blocks while the dialog runs its own event loop,
 * a timer polls from inside that loop, recognises the dialog by object name and plays the steps
 * there.
 */
#include "support/DialogDriver.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace vexo::test {

bool whileModal(QWidget& dialog, const std::function<void()>& open, const std::function<void()>& steps) {
    return whileModal(dialog.objectName(), open, [&](QWidget& shown) {
        EXPECT_EQ(&shown, &dialog);
        steps();
    });
}

bool whileModal(const QString& dialogName, const std::function<void()>& open,
                const std::function<void(QWidget& dialog)>& steps) {
    bool ran = false;
    QTimer poll;
    // A zero interval fires on each pass of the event loop, including the nested one.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The QPointer turns null if the steps delete the dialog, which the check afterwards
        // relies on.
        QPointer<QWidget> dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || dialog->objectName() != dialogName) {
            return;
        }
        // Stopped first, because steps that process events would otherwise start themselves again.
        poll.stop();
        ran = true;
        steps(*dialog);
        if (dialog && dialog->isVisible()) {
            ADD_FAILURE() << "the dialog is still open after the steps";
            if (auto* asDialog = qobject_cast<QDialog*>(dialog.data())) {
                asDialog->reject();
            } else {
                dialog->hide();
            }
        }
    });
    poll.start();
    open();
    // Needed when the dialog never appeared; ran is then still false.
    poll.stop();
    return ran;
}

void click(QWidget& dialog, const QString& name) {
    QWidget* widget = child<QWidget>(dialog, name);
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
}

} // namespace vexo::test
