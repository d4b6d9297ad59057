#pragma once

namespace vexo {

// The look the forms were laid out for, on any desktop: Fusion, which draws a button's
// background colour (the Filter highlight), and Arial's metrics (Liberation Sans) at the
// forms' 8.25 points, also where a form names "MS Sans Serif" or Arial, so that every caption
// fits its box. Called once, after the QApplication is made.
void applyDesktopLook();

} // namespace vexo
