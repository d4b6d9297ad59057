#pragma once

#include <QColor>
#include <cstdint>

namespace vexo {

// Colour values are 0x00BBGGRR everywhere; this is the one place that turns them into QColor.
inline QColor toQColor(std::int32_t value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The text colour of the light desktop scheme the forms were made for: it goes with every
// background colour a form fixes, whatever theme the desktop has.
inline constexpr std::int32_t lightSchemeText = 0x00000000;

inline std::int32_t fromQColor(const QColor& color) {
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

} // namespace vexo
