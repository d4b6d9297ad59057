#include "categories/frmCatagory.h"

namespace vexo {

frmCatagory::frmCatagory(AppContext& context, QWidget* owner) : QDialog(owner), context_(context) {
    setObjectName(QStringLiteral("frmCatagory"));
}

void frmCatagory::showModal() {
    exec();
}

} // namespace vexo
