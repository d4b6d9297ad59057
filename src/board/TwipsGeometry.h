#pragma once

#include "platform/Twips.h"

#include <QRect>

namespace vexo {

// A designed place in twips as a widget geometry in pixels.
inline QRect twipsRect(int left, int top, int width, int height) {
    return {toPixels(left), toPixels(top), toPixels(width), toPixels(height)};
}

} // namespace vexo
