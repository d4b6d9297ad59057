/*
 * Plays a user on the colour chooser's modal QColorDialog and checks what chooseColor() returns.
 * choose() starts a timer, calls the chooser, and lets the timer run the steps on the dialog from
 * inside its event loop; a cancelled dialog gives an empty optional.
 */
#include "categories/mdColorChooser.h"

#include <QApplication>
#include <QColorDialog>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace vexo;

namespace {

// Runs the chooser and plays steps on its dialog once it is shown.
std::optional<std::int32_t> choose(const std::function<void(QColorDialog&)>& steps) {
    bool ran = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        // Stopped before the steps run, so that events handled during them cannot start them a
        // second time.
        poll.stop();
        ran = true;
        steps(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the colour dialog is still open";
            // Without this the modal chooser would never return and the test would hang.
            dialog->reject();
        }
    });
    poll.start();
    mdColorChooser chooser;
    const std::optional<std::int32_t> color = chooser.chooseColor();
    EXPECT_TRUE(ran);
    return color;
}

TEST(mdColorChooser, ChosenColourComesBackAsBgrValue) {
    const std::optional<std::int32_t> color = choose([](QColorDialog& dialog) {
        dialog.setCurrentColor(QColor(0x12, 0x34, 0x56));
        dialog.accept();
    });
    // Red 12 goes to the lowest byte and blue 56 to the highest.
    EXPECT_EQ(color, 0x00563412);
}

TEST(mdColorChooser, EveryCallStartsOnBlackWithoutCustomColours) {
    // Custom colours are static in Qt and outlive a dialog, so leftovers are put into the first
    // and last slot.
    QColorDialog::setCustomColor(0, QColor(Qt::red));
    QColorDialog::setCustomColor(15, QColor(Qt::green));
    choose([](QColorDialog& dialog) {
        EXPECT_EQ(dialog.currentColor(), QColor(Qt::black));
        for (int i = 0; i < QColorDialog::customCount(); ++i) {
            EXPECT_EQ(QColorDialog::customColor(i), QColor(Qt::black)) << i;
        }
        EXPECT_FALSE(dialog.testOption(QColorDialog::ShowAlphaChannel));
        dialog.accept();
    });
}

TEST(mdColorChooser, CancelGivesNothing) {
    EXPECT_EQ(choose([](QColorDialog& dialog) {
                  dialog.setCurrentColor(QColor(Qt::blue));
                  QTest::keyClick(&dialog, Qt::Key_Escape);
              }),
              std::nullopt);
}

} // namespace
