#pragma once

#include <QColor>
#include <cstdint>

namespace vexo {

// Colour values are 0x00BBGGRR everywhere; this is the one place that turns them into QColor.
inline QColor toQColor(std::int32_t value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

inline std::int32_t fromQColor(const QColor& color) {
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

} // namespace vexo
