#pragma once

#include "platform/XmlDocument.h"

#include <QDialog>
#include <array>
#include <optional>

class QCloseEvent;
class QGroupBox;
class QRadioButton;

namespace vexo {

class MessageBoxService;
class OptionGroupFocus;

// The sort dialog: two groups of key options, OK sorts the list, Abort leaves it.
class frmSort : public QDialog {
    Q_OBJECT
public:
    frmSort(MessageBoxService& messages, QWidget* owner);
    Q_DISABLE_COPY_MOVE(frmSort)
    // The document the next OK sorts.
    void setDOM(const xml::Document& document);
    // True once the dialog asks to be discarded (close box); the owner then deletes it.
    bool isDiscarded() const { return discarded_; }

    // Shows the dialog modally, owned by the main window, and returns when it has closed:
    // true when its OK moved a task.
    bool showModal();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    static constexpr int keyCount = 4;
    using KeyOptions = std::array<QRadioButton*, keyCount>;

    KeyOptions addKeyOptions(QGroupBox* frame, const QString& name, int firstTop);
    static int keyCode(const KeyOptions& options);
    void onLoad();
    void cmdOK_Click();

    MessageBoxService& messages_;
    std::optional<xml::Document> document_;
    OptionGroupFocus* optionFocus_ = nullptr;
    KeyOptions opt_{};
    KeyOptions opt2_{};
    bool loaded_ = false;
    bool discarded_ = false;
    bool movedTasks_ = false;
};

} // namespace vexo
