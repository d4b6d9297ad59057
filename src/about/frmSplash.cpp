#include "about/frmSplash.h"

namespace vexo {

frmSplash::frmSplash(AppContext& context, QWidget* owner) : QDialog(owner), context_(context) {
    setObjectName(QStringLiteral("frmSplash"));
}

void frmSplash::setBackColor(std::int32_t) {}

void frmSplash::setLicenseText(const QString&) {}

void frmSplash::showModal() {
    exec();
}

} // namespace vexo
