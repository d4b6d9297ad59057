/*
 * Weighs the three 8-bit channels of each colour into a relative luminance and compares two
 * colours by the ratio of these.
 */
#include "platform/ColorContrast.h"

#include <algorithm>
#include <cmath>

namespace vexo::ColorContrast {

namespace {

constexpr std::int32_t black = 0x00000000;

double channel(std::int32_t value) {
    const double c = (value & 0xFF) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(std::int32_t color) {
    return 0.2126 * channel(color) + 0.7152 * channel(color >> 8) + 0.0722 * channel(color >> 16);
}

} // namespace

double ratio(std::int32_t foreground, std::int32_t background) {
    const double a = luminance(foreground), b = luminance(background);
    // The lighter goes on top, so swapping the arguments changes nothing; black and white give
    // 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::int32_t readableText(std::int32_t preferred, std::int32_t background) {
    return ratio(preferred, background) >= readable ? preferred : black;
}

} // namespace vexo::ColorContrast
