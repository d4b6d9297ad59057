#pragma once

#include <functional>

class QString;
class QWidget;

namespace vexo::test {

// Runs open(), which shows a dialog modally, and plays steps() once that dialog is the active
// modal widget. Steps must close the dialog; one still open afterwards fails the test and is
// closed so the test cannot hang. Returns whether the steps ran.
bool whileModal(QWidget& dialog, const std::function<void()>& open, const std::function<void()>& steps);
// The same for a dialog that open() creates itself, found by its object name.
bool whileModal(const QString& dialogName, const std::function<void()>& open,
                const std::function<void(QWidget& dialog)>& steps);

} // namespace vexo::test
