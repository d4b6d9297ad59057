/*
 * Runs a modal dialog that turns the chosen format into one written file. setDOM and setListFile
 * supply the input beforehand; showModal resets the choice and blocks until the dialog closes. On
 * OK, cmdOK_Click asks for a path, compares it with the open list's file and hands the document to
 * the format's writer, the path travelling between these steps in exportTargetPath_. Option
 * buttons and exportFormats() share one index, so the table decides captions, extensions and
 * writers.
 */
#include "export/frmExport.h"

#include "export/ExportFormats.h"
#include "platform/FileDialogService.h"
#include "platform/FileIdentity.h"
#include "platform/MessageBoxService.h"
#include "platform/ProgramInfo.h"
#include "platform/SettingsStore.h"
#include "platform/Twips.h"
#include "widgets/OptionGroupFocus.h"
#include "widgets/WidgetLook.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <exception>

namespace vexo {

namespace {

// An index into exportFormats() and the option buttons, so it has to follow when the table's order
// changes.
constexpr int htmlType = 1;

const QString pathKey = QStringLiteral("Path");

// Each extension has a section of its own, so each type remembers its own folder: "txt" gives
// "FileExptxt".
QString folderSection(const QString& extension) {
    return QStringLiteral("FileExp") + extension;
}

} // namespace

frmExport::frmExport(AppContext& context, const CategoryTable& categories, QWidget* owner)
    : QDialog(owner), context_(context), categories_(categories) {
    setObjectName(QStringLiteral("frmExport"));
    setWindowTitle(applicationTitle + QStringLiteral(" Data Export"));
    if (owner != nullptr) {
        setWindowIcon(owner->windowIcon());
    }
    resize(toPixels(4680), toPixels(1635));

    Label1_ = new QLabel(QStringLiteral("Export data as "), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    placeTwips(Label1_, 180, 120, 2775, 195);

    auto* optionFocus = new OptionGroupFocus(this);
    for (int i = 0; i < exportFormatCount; ++i) {
        // Siblings of one parent form one exclusive group.
        auto* option = new QRadioButton(exportFormats().at(i).caption.toString(), this);
        option->setObjectName(QStringLiteral("optExportType(%1)").arg(i));
        // Rows are 360 twips apart, at 480, 840, 1200; another format needs a taller dialog.
        placeTwips(option, 180, 480 + 360 * i, 2835, 315);
        optionFocus->add(option);
        optExportType_.at(i) = option;
    }
    optExportType_.at(htmlType)->setChecked(true);

    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    placeTwips(cmdOK_, 3240, 660, 1335, 375);
    connect(cmdOK_, &QPushButton::clicked, this, &frmExport::cmdOK_Click);

    cmdClose_ = new QPushButton(QStringLiteral("Abort"), this);
    cmdClose_->setObjectName(QStringLiteral("cmdClose"));
    placeTwips(cmdClose_, 3240, 1140, 1335, 375);
    connect(cmdClose_, &QPushButton::clicked, this, &QDialog::reject);
}

void frmExport::setDOM(const xml::Document& document) {
    exportDOM_ = document;
}

void frmExport::setListFile(const QString& path) {
    listFile_ = path;
}

void frmExport::showModal() {
    // Every showing starts with HTML; the previous choice is not kept.
    optExportType_.at(htmlType)->setChecked(true);
    exec();
}

void frmExport::cmdOK_Click() {
    // A click delivered by a nested event loop is dropped here; a second export would overwrite
    // exportTargetPath_ under the first.
    if (exporting_) {
        return;
    }
    exporting_ = true;
    for (int type = 0; type < exportFormatCount; ++type) {
        const ExportFormat& format = exportFormats().at(type);
        // The order of the three tests matters: only the checked type opens a save dialog, and
        // that dialog sets the path which isTargetAllowed compares.
        if (optExportType_.at(type)->isChecked() &&
            chooseExportFile(format.extension.toString(), format.caption.toString()) &&
            isTargetAllowed(format)) {
            showExportResult(
                format,
                format.write(exportDOM_, exportTargetPath_, {categories_, context_.classes, context_.clock}),
                context_.messages);
        }
    }
    exporting_ = false;
    // Closes the dialog after a cancelled save dialog or a refused target too; another try means
    // opening it again.
    accept();
}

bool frmExport::chooseExportFile(const QString& extension, const QString& typeName) {
    const QString section = folderSection(extension);
    FileDialogRequest request;
    request.mode = FileDialogMode::Save;
    // The program's own folder serves until a folder has been stored for this type.
    request.initDir = context_.settings.read(section, pathKey, context_.program.applicationDir());
    // Caption and pattern are parted by a bar, as in "Text (*.txt)|*.txt".
    request.filter = typeName + QStringLiteral(" (*.") + extension + QStringLiteral(")|*.") + extension;
    request.title = QStringLiteral("Export file as ") + typeName;
    request.fileName = QString(); // no name is proposed
    FileDialogResult result;
    try {
        result = context_.fileDialog.show(request);
    } catch (const std::exception&) {
        // A dialog that fails reports no name; the writer then says the file cannot be made.
        result = {false, QString(), QString()};
    }
    if (result.cancelled) {
        return false;
    }
    exportTargetPath_ = result.fileName;
    // Stored before the target is checked, so even a refused target changes the folder offered
    // next time.
    context_.settings.write(section, pathKey, result.folder());
    return true;
}

bool frmExport::isTargetAllowed(const ExportFormat& format) {
    if (!isSameFile(exportTargetPath_, listFile_)) {
        return true;
    }
    context_.messages.showError(format.errorPrefix.toString() + QStringLiteral("The file ") +
                                exportTargetPath_ +
                                QStringLiteral(" is the open list; an export never replaces it."));
    return false;
}

} // namespace vexo
