#pragma once

#include "app/AppContext.h"
#include "platform/XmlDocument.h"

#include <QDialog>

#include <optional>

namespace vexo {

class frmFilter : public QDialog {
    Q_OBJECT
public:
    frmFilter(AppContext& context, QWidget* owner);
    Q_DISABLE_COPY_MOVE(frmFilter)
    // The document the next OK filters (or none).
    void setDOMObject(const std::optional<xml::Document>& document);
    // True once the dialog asks to be discarded (close box, failed OK); the owner then
    // deletes it and the next opening creates a new one.
    bool isDiscarded() const;

    // Shows the dialog modally, owned by the main window, and returns when it has closed.
    void showModal();

private:
    AppContext& context_;
};

} // namespace vexo
