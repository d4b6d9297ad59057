#pragma once

#include "export/ExportFormats.h"
#include "model/AppContext.h"
#include "platform/XmlDocument.h"

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;
class QRadioButton;

namespace vexo {

class CategoryTable;

// The export dialog: the user picks plain text, HTML or iCalendar, then the target file in a
// save dialog that opens in the folder last used for that type; the writer of the type runs,
// its failure and notices are shown behind the format's prefix, and the dialog closes. The
// list is only read.
class frmExport : public QDialog {
    Q_OBJECT
public:
    // The categories are those of the list exported.
    frmExport(AppContext& context, const CategoryTable& categories, QWidget* owner);
    Q_DISABLE_COPY_MOVE(frmExport)
    // The document the next export reads.
    void setDOM(const xml::Document& document);
    // The open list's file, which no export may replace.
    void setListFile(const QString& path);

    // Shows the dialog modally, owned by the main window, and returns when it has closed.
    void showModal();

private:
    void cmdOK_Click();
    // Asks for the target file; false when the user cancelled.
    bool chooseExportFile(const QString& extension, const QString& typeName);
    // False, after the writer's message, when the target is the open list's own file.
    bool isTargetAllowed(const ExportFormat& format);

    AppContext& context_;
    const CategoryTable& categories_;
    xml::Document exportDOM_;
    QString exportTargetPath_;
    QString listFile_;
    QLabel* Label1_ = nullptr;
    std::array<QRadioButton*, exportFormatCount> optExportType_{};
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
    // The save dialog and the boxes of an export's result run nested event loops.
    bool exporting_ = false;
};

} // namespace vexo
