#pragma once

#include "app/AppContext.h"
#include "platform/XmlDocument.h"

#include <QDialog>
#include <optional>

namespace vexo {

class frmCatagory : public QDialog {
    Q_OBJECT
public:
    frmCatagory(AppContext& context, QWidget* owner);
    Q_DISABLE_COPY_MOVE(frmCatagory)

    // Shows the dialog modally, owned by the main window, and returns when it has closed.
    void showModal();

private:
    AppContext& context_;
};

} // namespace vexo
