#pragma once

#include "app/AppContext.h"
#include "platform/XmlDocument.h"

#include <QDialog>

#include <cstdint>

#include <optional>

namespace vexo {

class frmSplash : public QDialog {
    Q_OBJECT
public:
    frmSplash(AppContext& context, QWidget* owner);
    Q_DISABLE_COPY_MOVE(frmSplash)
    void setBackColor(std::int32_t color);
    void setLicenseText(const QString& text);

    // Shows the dialog modally, owned by the main window, and returns when it has closed.
    void showModal();

private:
    AppContext& context_;
};

} // namespace vexo
