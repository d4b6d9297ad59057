#pragma once

#include <QRect>
#include <cmath>

namespace vexo {

// Layout is computed in twips (1/1440 inch) and converted at the widget boundary:
// 15 twips make one logical pixel at 96 dpi.
inline constexpr int twipsPerPixel = 15;

inline int toPixels(int twips) {
    return static_cast<int>(std::lround(twips / static_cast<double>(twipsPerPixel)));
}

inline constexpr int toTwips(int pixels) {
    return pixels * twipsPerPixel;
}

// A designed place in twips as a widget geometry in pixels.
inline QRect twipsRect(int left, int top, int width, int height) {
    return {toPixels(left), toPixels(top), toPixels(width), toPixels(height)};
}

} // namespace vexo
