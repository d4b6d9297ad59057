#pragma once

#include "app/AppContext.h"
#include "platform/XmlDocument.h"

#include <QDialog>

#include <optional>

namespace vexo {

class frmExport : public QDialog {
    Q_OBJECT
public:
    frmExport(AppContext& context, QWidget* owner);
    Q_DISABLE_COPY_MOVE(frmExport)
    // The document the next export reads.
    void setDOM(const xml::Document& document);

    // Shows the dialog modally, owned by the main window, and returns when it has closed.
    void showModal();

private:
    AppContext& context_;
};

} // namespace vexo
