#pragma once

#include <QPixmap>
#include <QString>

namespace vexo {

// One of the program's own PNG pictures (a resource path such as ":/icons/add.png"), decoded
// with libpng. Qt's image reader looks through the metadata of every image plug-in installed on
// its first use, which costs more than the window's pictures themselves before it can show.
// Null when the resource is missing or not a PNG, as QPixmap's own loading gives.
QPixmap loadPicture(const QString& resourcePath);

} // namespace vexo
