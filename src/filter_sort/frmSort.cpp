#include "filter_sort/frmSort.h"

namespace vexo {

frmSort::frmSort(AppContext& context, QWidget* owner) : QDialog(owner), context_(context) {
    setObjectName(QStringLiteral("frmSort"));
}

void frmSort::setDOM(const xml::Document&) {}

bool frmSort::isDiscarded() const {
    return false;
}

void frmSort::showModal() {
    exec();
}

} // namespace vexo
