#include "categories/mdColorChooser.h"

#include "widgets/Colors.h"

#include <QApplication>
#include <QColorDialog>

namespace vexo {

std::optional<std::int32_t> mdColorChooser::chooseColor() {
    // Every call starts afresh: black, and no custom colours kept from an earlier call.
    for (int i = 0; i < QColorDialog::customCount(); ++i) {
        QColorDialog::setCustomColor(i, QColor(Qt::black));
    }
    QColorDialog dialog(QColor(Qt::black), QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("colorChooser"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return fromQColor(dialog.selectedColor());
}

} // namespace vexo
