#pragma once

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

} // namespace vexo
