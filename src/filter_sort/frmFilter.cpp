/*
 * Lets the user choose classes and categories and writes the outcome into the tasks' visibility
 * through VisibilityFilter::apply. showModal clears the last result, refills the categories,
 * prepares the boxes on the first opening and blocks; of the buttons, only OK touches the
 * document. The outcome is left in changedVisibility_, which showModal returns, and in
 * hiddenTasks_, while discarded_ marks a dialog that failed or was closed by its box. categoryIDs_
 * runs parallel to the rows of the list, so both must be filled and cleared together.
 */
#include "filter_sort/frmFilter.h"

#include "categories/CategoryViews.h"
#include "model/CategoryTable.h"
#include "platform/Error.h"
#include "platform/MessageBoxService.h"
#include "platform/ProgramInfo.h"
#include "platform/Twips.h"
#include "widgets/Colors.h"
#include "widgets/WidgetLook.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSet>

namespace vexo {

namespace {

const QString readErrorPrefix = QStringLiteral("Filter: XML-Read-Error: ");
constexpr std::int32_t shapeColor = 0x00FFC0C0;

void addShape(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    auto* shape = new QFrame(parent);
    shape->setObjectName(name);
    shape->setFrameShape(QFrame::Box);
    // A child widget does not paint its Window colour by itself; without this the parent's
    // background would show through.
    shape->setAutoFillBackground(true);
    setRoleColor(*shape, QPalette::Window, shapeColor);
    placeTwips(shape, left, top, width, height);
}

// Text over a shape: the shape's colour is fixed, so is the text's.
void onShape(QWidget* widget) {
    setRoleColor(*widget, QPalette::WindowText, lightSchemeText);
}

void addLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    onShape(label);
    placeTwips(label, left, top, width, 255);
}

QPushButton* addButton(QWidget* parent, const QString& name, const QString& caption, int top) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    placeTwips(button, 5940, top, 1275, 375);
    return button;
}

} // namespace

frmFilter::frmFilter(CategoryTable& categories, MessageBoxService& messages, QWidget* owner)
    : QDialog(owner), categories_(categories), messages_(messages) {
    setObjectName(QStringLiteral("frmFilter"));
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(toPixels(7500), toPixels(5160));
    buildLayout();
}

void frmFilter::buildLayout() {
    // Siblings created later lie on top, so each shape has to be made before the labels and boxes
    // that stand on it.
    addShape(this, QStringLiteral("Shape2"), 240, 240, 3555, 315);
    addLabel(this, QStringLiteral("Label1"), QStringLiteral("Visible Task Categories"), 300, 300, 3495);
    lstCategories_ = new QListWidget(this);
    lstCategories_->setObjectName(QStringLiteral("lstCategories"));
    lstCategories_->setAccessibleName(QStringLiteral("Categories"));
    lstCategories_->setSelectionMode(QAbstractItemView::MultiSelection);
    QFont listFont(QStringLiteral("MS Sans Serif"));
    listFont.setPointSizeF(9.75);
    lstCategories_->setFont(listFont);
    placeTwips(lstCategories_, 240, 540, 3555, 4350);

    addShape(this, QStringLiteral("Shape1"), 4140, 240, 3075, 2415);
    addShape(this, QStringLiteral("Shape3"), 4140, 240, 3075, 315);
    addLabel(this, QStringLiteral("Label2"), QStringLiteral("Visible Task Classes"), 4260, 300, 2955);
    // The position is the class index passed to the filter, 0 for letter A up to 4 for E, so the
    // captions must keep this order.
    static const std::array<QString, VisibilityFilter::classCount> captions{
        QStringLiteral("Class A"), QStringLiteral("Class B"), QStringLiteral("Class C"),
        QStringLiteral("Class D"), QStringLiteral("DONE")};
    for (int i = 0; i < VisibilityFilter::classCount; ++i) {
        chkClass_[i] = new QCheckBox(captions[i], this);
        chkClass_[i]->setObjectName(QStringLiteral("chkClass(%1)").arg(i));
        onShape(chkClass_[i]);
        // Tops run from 720 to 2160 in steps of 360; the last box ends at 2415, inside Shape1,
        // which ends at 2655.
        placeTwips(chkClass_[i], 4440, 720 + 360 * i, 2475, 255);
    }

    connect(addButton(this, QStringLiteral("cmdUncheckAll"), QStringLiteral("Uncheck all"), 2940),
            &QPushButton::clicked, this, [this] { setAll(false); });
    connect(addButton(this, QStringLiteral("cmdSelALL"), QStringLiteral("Select all"), 3420),
            &QPushButton::clicked, this, [this] { setAll(true); });
    QPushButton* apply = addButton(this, QStringLiteral("cmdApply"), QStringLiteral("OK"), 4080);
    // Lets the Enter key apply the filter.
    apply->setDefault(true);
    connect(apply, &QPushButton::clicked, this, &frmFilter::cmdApply_Click);
    connect(addButton(this, QStringLiteral("cmdAbort"), QStringLiteral("Abort"), 4560), &QPushButton::clicked,
            this, &QDialog::reject);
}

// Empty means that no list is open; OK then reports an error instead of filtering.
void frmFilter::setDOMObject(const std::optional<xml::Document>& document) {
    document_ = document;
}

bool frmFilter::showModal() {
    // Reset at every opening, so that Abort returns false and not the answer of an earlier run.
    changedVisibility_ = false;
    hiddenTasks_.reset();
    refillCategories();
    // On the first opening only; later ones keep the class boxes as the user left them. The rows
    // must be in place by now, because onLoad selects them.
    if (!loaded_) {
        onLoad();
    }
    exec();
    return changedVisibility_;
}

void frmFilter::onLoad() {
    loaded_ = true;
    setWindowTitle(applicationTitle + QStringLiteral(" Filter"));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Moves the top left corner so that the centres meet: with the screen's at (960, 520) and
        // the dialog's own at (250, 170), it goes to (710, 350).
        move(screen->availableGeometry().center() - rect().center());
    }
    setAll(true);
}

// Filled at every opening, so that categories edited since, or those of another list, filter
// as they are now: an identifier still present keeps its selection, a new one is selected.
void frmFilter::refillCategories() {
    // Identifiers and selection are noted before the list is cleared, since clearing it drops the
    // selection with the rows.
    QSet<QString> known;
    QSet<QString> selected;
    for (int i = 0; i < categoryIDs_.size(); ++i) {
        known.insert(categoryIDs_[i]);
        if (lstCategories_->item(i)->isSelected()) {
            selected.insert(categoryIDs_[i]);
        }
    }
    lstCategories_->clear();
    categoryIDs_.clear();
    const std::optional<QString> failure =
        failureOf([&] { CategoryViews::dataFromDOM(categories_, lstCategories_, categoryIDs_); });
    // A failed read may have filled the list in part. With both emptied the selection map is empty
    // too, so OK filters by class alone, and the next opening selects every category as new.
    if (failure) {
        lstCategories_->clear();
        categoryIDs_.clear();
        messages_.showError(readErrorPrefix + *failure);
    }
    for (int i = 0; i < categoryIDs_.size(); ++i) {
        // If 3 was selected and 7 was not, and the list now holds 7 and 9, then 7 stays unselected
        // and 9 is selected.
        lstCategories_->item(i)->setSelected(!known.contains(categoryIDs_[i]) ||
                                             selected.contains(categoryIDs_[i]));
    }
}

void frmFilter::setAll(bool checked) {
    for (QCheckBox* box : chkClass_) {
        box->setChecked(checked);
    }
    for (int i = 0; i < lstCategories_->count(); ++i) {
        lstCategories_->item(i)->setSelected(checked);
    }
}

QHash<QString, bool> frmFilter::selectionMap() const {
    QHash<QString, bool> map;
    for (int i = 0; i < categoryIDs_.size(); ++i) {
        // Unselected categories go in as false and are not left out, because the filter shows
        // tasks whose category is missing from the map. Of two rows with the same identifier the
        // later one decides.
        map.insert(categoryIDs_[i], lstCategories_->item(i)->isSelected());
    }
    return map;
}

void frmFilter::cmdApply_Click() {
    const bool applied = runReported(readErrorPrefix, messages_, [&] {
        // Thrown inside the reported block, so a missing list takes the same path as a failed
        // read: one message, then the dialog is rejected.
        if (!document_) {
            throw xml::XmlError(QStringLiteral("No task list is open."));
        }
        std::array<bool, VisibilityFilter::classCount> classChecked{};
        for (int i = 0; i < VisibilityFilter::classCount; ++i) {
            classChecked[i] = chkClass_[i]->isChecked();
        }
        // A local count, so hiddenTasks_ stays empty when apply throws midway and never holds a
        // partial number.
        std::size_t hidden = 0;
        changedVisibility_ = VisibilityFilter::apply(*document_, classChecked, selectionMap(), &hidden);
        hiddenTasks_ = hidden;
    });
    if (applied) {
        accept();
        return;
    }
    // The tasks before the failing one may have changed.
    changedVisibility_ = document_.has_value();
    // Sets a failed run apart from a plain Abort, which also rejects but leaves this flag alone.
    discarded_ = true;
    reject();
}

void frmFilter::closeEvent(QCloseEvent* event) {
    // The close box applies nothing and discards the dialog, unlike Abort.
    discarded_ = true;
    // The base handler rejects the dialog, which ends exec() in showModal; the flag is therefore
    // set before the caller goes on.
    QDialog::closeEvent(event);
}

} // namespace vexo
