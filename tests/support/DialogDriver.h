#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace vexo::test {

// Runs open(), which shows a dialog modally, and plays steps() once that dialog is the active
// modal widget. Steps must close the dialog; one still open afterwards fails the test and is
// closed so the test cannot hang. Returns whether the steps ran.
bool whileModal(QWidget& dialog, const std::function<void()>& open, const std::function<void()>& steps);
// The same for a dialog that open() creates itself, found by its object name.
bool whileModal(const QString& dialogName, const std::function<void()>& open,
                const std::function<void(QWidget& dialog)>& steps);

// The dialog's control of that object name; a missing one fails the test.
template <typename Widget> Widget* child(QWidget& dialog, const QString& name) {
    auto* widget = dialog.findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
}

// Clicks the control near its left edge, where option buttons and check boxes have their
// indicator (and every button its face).
void click(QWidget& dialog, const QString& name);

} // namespace vexo::test
