/*
 * Reads the whole resource into memory and has libpng decode it straight into the pixels of a
 * QImage; a failure at any step gives a null pixmap.
 */
#include "widgets/Pictures.h"

#include <QFile>
#include <QImage>
#include <png.h>

namespace vexo {

QPixmap loadPicture(const QString& resourcePath) {
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.constData(), static_cast<std::size_t>(bytes.size()))) {
        return {};
    }
    // QImage's ARGB32 is one 32-bit word a pixel, 0xAARRGGBB in the machine's byte order.
    png.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage image(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_ARGB32);
    if (image.isNull() || !png_image_finish_read(&png, nullptr, image.bits(),
                                                 static_cast<png_int_32>(image.bytesPerLine()), nullptr)) {
        // png_image_finish_read() frees libpng's state itself, but it has not run when the QImage
        // is null, for example for want of memory.
        png_image_free(&png);
        return {};
    }
    return QPixmap::fromImage(std::move(image));
}

} // namespace vexo
