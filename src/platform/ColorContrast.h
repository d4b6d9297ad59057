#pragma once

#include <cstdint>

// How well text reads on a background, by the contrast ratio of their relative luminances (1 to
// 21), for colour values 0x00BBGGRR.
namespace vexo::ColorContrast {

// Text below this ratio is hard to read for many; large text needs at least this much.
inline constexpr double readable = 3.0;

double ratio(std::int32_t foreground, std::int32_t background);

// The preferred text colour where it reads on the background, otherwise black.
std::int32_t readableText(std::int32_t preferred, std::int32_t background);

} // namespace vexo::ColorContrast
