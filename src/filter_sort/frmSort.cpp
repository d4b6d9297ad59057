/*
 * Builds a modal dialog with two groups of radio buttons and sorts the bound task list by the pair
 * of keys chosen there. The index of the checked button in each group goes to
 * mdTodoSort::sortTasks as a key code, so button order and key codes have to agree. A document has
 * to be bound with setDOM before showModal if OK is to sort. The result comes back through
 * movedTasks_, which OK writes and showModal returns once the event loop ends. The buttons live as
 * long as the dialog, so a choice survives from one showing to the next.
 */
#include "filter_sort/frmSort.h"

#include "filter_sort/mdTodoSort.h"
#include "platform/MessageBoxService.h"
#include "platform/ProgramInfo.h"
#include "platform/Twips.h"
#include "widgets/OptionGroupFocus.h"
#include "widgets/WidgetLook.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace vexo {

namespace {

QPushButton* addButton(QWidget* parent, const QString& name, const QString& caption, int left, int top) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    placeTwips(button, left, top, 1335, 375);
    return button;
}

QGroupBox* addFrame(QWidget* parent, const QString& name, const QString& caption, int left) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    placeTwips(frame, left, 60, 2295, 2295);
    return frame;
}

} // namespace

frmSort::frmSort(MessageBoxService& messages, QWidget* owner) : QDialog(owner), messages_(messages) {
    setObjectName(QStringLiteral("frmSort"));
    resize(toPixels(6345), toPixels(2475));
    // Has to exist before the first addKeyOptions call, which registers every button with it.
    optionFocus_ = new OptionGroupFocus(this);
    opt_ = addKeyOptions(addFrame(this, QStringLiteral("Frame2"), QStringLiteral(" Sort list fisrt by "), 60),
                         QStringLiteral("opt"), 420);
    opt2_ =
        addKeyOptions(addFrame(this, QStringLiteral("Frame1"), QStringLiteral(" Sort list then by "), 2460),
                      QStringLiteral("opt2"), 360);
    // Presets Class, then Category, so keyCode finds a checked button in each group from the
    // start.
    opt_[mdTodoSort::byClass]->setChecked(true);
    opt2_[mdTodoSort::byCategory]->setChecked(true);

    QPushButton* ok = addButton(this, QStringLiteral("cmdOK"), QStringLiteral("OK"), 4920, 1500);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &frmSort::cmdOK_Click);
    connect(addButton(this, QStringLiteral("cmdClose"), QStringLiteral("Abort"), 4920, 1980),
            &QPushButton::clicked, this, &QDialog::reject);
}

// A caption's position is its key code: 0 is byClass, 1 byText, 2 byCreationDate, 3 byCategory.
// Reordering the captions alone would sort by the wrong key. With firstTop 420 the buttons sit at
// 420, 840, 1260 and 1680 twips.
frmSort::KeyOptions frmSort::addKeyOptions(QGroupBox* frame, const QString& name, int firstTop) {
    static const std::array<QString, keyCount> captions{QStringLiteral("Class"), QStringLiteral("Text"),
                                                        QStringLiteral("Creation Date"),
                                                        QStringLiteral("Category")};
    KeyOptions options{};
    for (int i = 0; i < keyCount; ++i) {
        options[i] = new QRadioButton(captions[i], frame);
        options[i]->setObjectName(QStringLiteral("%1(%2)").arg(name).arg(i));
        optionFocus_->add(options[i]);
        placeTwips(options[i], 300, firstTop + 420 * i, 1515, 255);
    }
    return options;
}

void frmSort::setDOM(const xml::Document& document) {
    document_ = document;
}

bool frmSort::showModal() {
    // Cleared for each showing, so that Abort or the close box does not return the result of an
    // earlier OK.
    movedTasks_ = false;
    if (!loaded_) {
        onLoad();
    }
    exec();
    return movedTasks_;
}

void frmSort::onLoad() {
    loaded_ = true;
    if (parentWidget() != nullptr) {
        setWindowIcon(parentWidget()->windowIcon());
    }
    setWindowTitle(applicationTitle + QStringLiteral(" Sort Function"));
}

// With no button checked the result is noKey, which adds an empty part to the sort key.
int frmSort::keyCode(const KeyOptions& options) {
    for (int i = 0; i < keyCount; ++i) {
        if (options[i]->isChecked()) {
            return i;
        }
    }
    return mdTodoSort::noKey;
}

// The dialog closes in every case, also after an error message. A failed sort still counts as
// moved, because the tasks may already be partly reordered.
void frmSort::cmdOK_Click() {
    if (document_) {
        movedTasks_ = mdTodoSort::sortTasks(*document_, keyCode(opt_), keyCode(opt2_), messages_);
    } else {
        messages_.showError(QStringLiteral("Sort-DOM-Error: No task list is open."));
    }
    accept();
}

void frmSort::closeEvent(QCloseEvent* event) {
    // The close box sorts nothing and discards the dialog, unlike Abort.
    discarded_ = true;
    // The base handler rejects the dialog, which lets exec return in showModal.
    QDialog::closeEvent(event);
}

} // namespace vexo
