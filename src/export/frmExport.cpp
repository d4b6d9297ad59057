#include "export/frmExport.h"

namespace vexo {

frmExport::frmExport(AppContext& context, QWidget* owner) : QDialog(owner), context_(context) {
    setObjectName(QStringLiteral("frmExport"));
}

void frmExport::setDOM(const xml::Document&) {}

void frmExport::showModal() {
    exec();
}

} // namespace vexo
