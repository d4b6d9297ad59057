#include "widgets/QtMessageBoxService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace vexo;

namespace {

const MessageBoxRequest saveFirst{QStringLiteral("Don't you want to save first?"), MessageIcon::Question,
                                  MessageButtons::YesNo, QStringLiteral("Save")};

// Shows the box through the service and runs `act` on it while it is open.
MessageAnswer showAndAct(const MessageBoxRequest& request, const std::function<void(QMessageBox&)>& act) {
    bool acted = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        act(*box);
        acted = true;
    });
    QtMessageBoxService service;
    const MessageAnswer answer = service.show(request);
    EXPECT_TRUE(acted);
    return answer;
}

TEST(QtMessageBoxService, EscapeAndTheCloseButtonLeaveTheQuestionOpenUntilYesOrNo) {
    for (const MessageAnswer button : {MessageAnswer::Yes, MessageAnswer::No}) {
        const MessageAnswer answer = showAndAct(saveFirst, [button](QMessageBox& box) {
            EXPECT_EQ(box.text(), saveFirst.text);
            EXPECT_EQ(box.windowTitle(), "Save");
            QTest::keyClick(&box, Qt::Key_Escape);
            QTest::keyClick(box.button(QMessageBox::Yes), Qt::Key_Escape);
            EXPECT_TRUE(box.isVisible()) << "Escape answered the question";
            EXPECT_FALSE(box.close());
            EXPECT_TRUE(box.isVisible()) << "the close button answered the question";
            QTest::mouseClick(box.button(button == MessageAnswer::Yes ? QMessageBox::Yes : QMessageBox::No),
                              Qt::LeftButton);
        });
        EXPECT_EQ(answer, button);
    }
}

TEST(QtMessageBoxService, AnErrorBoxStillClosesByEscape) {
    const MessageBoxRequest error{QStringLiteral("XML-Write-Error: x"), MessageIcon::Critical,
                                  MessageButtons::Ok, QStringLiteral("Error")};
    const MessageAnswer answer = showAndAct(error, [](QMessageBox& box) {
        QTest::keyClick(&box, Qt::Key_Escape);
        EXPECT_FALSE(box.isVisible());
    });
    EXPECT_EQ(answer, MessageAnswer::Ok);
}

} // namespace
