#include "filter_sort/frmFilter.h"

namespace vexo {

frmFilter::frmFilter(AppContext& context, QWidget* owner) : QDialog(owner), context_(context) {
    setObjectName(QStringLiteral("frmFilter"));
}

void frmFilter::setDOMObject(const std::optional<xml::Document>&) {}

bool frmFilter::isDiscarded() const {
    return false;
}

void frmFilter::showModal() {
    exec();
}

} // namespace vexo
