#pragma once

#include "app/AppContext.h"
#include "platform/XmlDocument.h"

#include <QDialog>

#include <optional>

namespace vexo {

class frmSort : public QDialog {
    Q_OBJECT
public:
    frmSort(AppContext& context, QWidget* owner);
    Q_DISABLE_COPY_MOVE(frmSort)
    // The document the next OK sorts.
    void setDOM(const xml::Document& document);
    // True once the dialog asks to be discarded (close box); the owner then deletes it.
    bool isDiscarded() const;

    // Shows the dialog modally, owned by the main window, and returns when it has closed.
    void showModal();

private:
    AppContext& context_;
};

} // namespace vexo
