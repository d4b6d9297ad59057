/*
 * Checks how message and choice boxes on real Qt widgets are answered by keys, clicks and attempts
 * to close them. Showing a box blocks until it is answered, so each test first queues a zero-delay
 * timer, whose callback acts on the active modal widget from inside the box's own event loop. The
 * callback has to answer the box in the end, or the call never returns. A flag set at its end
 * shows that it ran through, and the returned answer is then compared with the button used.
 */
#include "widgets/QtMessageBoxService.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace vexo;

namespace {

const MessageBoxRequest saveFirst{QStringLiteral("Don't you want to save first?"), MessageIcon::Question,
                                  MessageButtons::YesNo, QStringLiteral("Save")};

// Shows the box through the service and runs `act` on it while it is open.
MessageAnswer showAndAct(const MessageBoxRequest& request, const std::function<void(QMessageBox&)>& act) {
    bool acted = false;
    // Has to be queued before the box is shown: it fires once the box's event loop runs. Capturing
    // by reference holds because this function does not return before the box is answered.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failed assertion leaves only this lambda, not the function around it; the flag then
        // stays false and is reported below.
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
            // Escape is sent to a button too, since in use the key goes to the widget with the
            // focus and not straight to the box.
            QTest::keyClick(box.button(QMessageBox::Yes), Qt::Key_Escape);
            EXPECT_TRUE(box.isVisible()) << "Escape answered the question";
            // close() returns false when the box refuses to close, as the window's close button
            // would find.
            EXPECT_FALSE(box.close());
            EXPECT_TRUE(box.isVisible()) << "the close button answered the question";
            QTest::mouseClick(box.button(button == MessageAnswer::Yes ? QMessageBox::Yes : QMessageBox::No),
                              Qt::LeftButton);
        });
        EXPECT_EQ(answer, button);
    }
}

// With Ok as the only button there is nothing to decide, so Escape may close the box and counts as
// Ok.
TEST(QtMessageBoxService, AnErrorBoxStillClosesByEscape) {
    const MessageBoxRequest error{QStringLiteral("XML-Write-Error: x"), MessageIcon::Critical,
                                  MessageButtons::Ok, QStringLiteral("Error")};
    const MessageAnswer answer = showAndAct(error, [](QMessageBox& box) {
        QTest::keyClick(&box, Qt::Key_Escape);
        EXPECT_FALSE(box.isVisible());
    });
    EXPECT_EQ(answer, MessageAnswer::Ok);
}

// The choice lists its items, the first picked; the answer is the button and the item picked
// then. Like a question, it is answered by its buttons only.
TEST(QtMessageBoxService, AChoiceAnswersWithTheItemPickedAndItsButton) {
    const ChoiceRequest request{QStringLiteral("Pick one."),
                                {QStringLiteral("first"), QStringLiteral("second")},
                                QStringLiteral("Restore")};
    // A pick of -1 leaves the selection alone, to test the item selected at the start; the last
    // case shows that the item is reported with No as well.
    const struct {
        int pick;
        QDialogButtonBox::StandardButton button;
    } cases[] = {{-1, QDialogButtonBox::Yes}, {1, QDialogButtonBox::Yes}, {1, QDialogButtonBox::No}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pick);
        bool acted = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), "dlgChoice");
            EXPECT_EQ(dialog->windowTitle(), "Restore");
            EXPECT_EQ(dialog->findChild<QLabel*>()->text(), "Pick one.");
            auto* items = dialog->findChild<QListWidget*>("lstChoices");
            ASSERT_NE(items, nullptr);
            ASSERT_EQ(items->count(), 2);
            EXPECT_EQ(items->item(1)->text(), "second");
            EXPECT_EQ(items->currentRow(), 0);
            if (c.pick >= 0) {
                // Item views receive mouse events through their viewport, and visualItemRect gives
                // its rectangle in the viewport's coordinates.
                QTest::mouseClick(items->viewport(), Qt::LeftButton, {},
                                  items->visualItemRect(items->item(c.pick)).center());
            }
            QTest::keyClick(dialog, Qt::Key_Escape);
            QTest::keyClick(items, Qt::Key_Escape);
            EXPECT_FALSE(dialog->close());
            EXPECT_TRUE(dialog->isVisible()) << "Escape or the close button answered the choice";
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(c.button), Qt::LeftButton);
            acted = true;
        });
        QtMessageBoxService service;
        const ChoiceAnswer answer = service.askChoice(request);
        EXPECT_TRUE(acted);
        EXPECT_EQ(answer.yes, c.button == QDialogButtonBox::Yes);
        // Without a pick the first item is expected: max(-1, 0) is 0, while a pick of 1 stays 1.
        EXPECT_EQ(answer.item, std::max(c.pick, 0));
    }
}

} // namespace
