/*
 * Sets the application's style and default font, and registers one family as the substitute for
 * two others that forms may ask for by name.
 */
#include "widgets/DesktopLook.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

namespace vexo {

namespace {

const QString formFamily = QStringLiteral("Liberation Sans");

} // namespace

void applyDesktopLook() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QString& family : {QStringLiteral("MS Sans Serif"), QStringLiteral("Arial")}) {
        QFont::insertSubstitution(family, formFamily);
    }
    QFont font(formFamily);
    font.setPointSizeF(8.25);
    QApplication::setFont(font);
}

} // namespace vexo
