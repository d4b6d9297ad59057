#include "support/DialogDriver.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace vexo::test {

bool whileModal(QWidget& dialog, const std::function<void()>& open, const std::function<void()>& steps) {
    bool ran = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != &dialog) {
            return;
        }
        poll.stop();
        ran = true;
        steps();
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the dialog is still open after the steps";
            if (auto* asDialog = qobject_cast<QDialog*>(&dialog)) {
                asDialog->reject();
            } else {
                dialog.hide();
            }
        }
    });
    poll.start();
    open();
    poll.stop();
    return ran;
}

} // namespace vexo::test
