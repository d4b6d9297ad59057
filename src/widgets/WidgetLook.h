#pragma once

#include <QPalette>
#include <cstdint>

class QWidget;

namespace vexo {

// One palette role of a widget in a colour value 0x00BBGGRR.
void setRoleColor(QWidget& widget, QPalette::ColorRole role, std::int32_t color);

// The background and the text colour of a widget; a widget that already has them keeps its
// palette untouched.
void setWindowColors(QWidget& widget, std::int32_t background, std::int32_t foreground);

// Places a widget at a designed place in twips.
void placeTwips(QWidget* widget, int left, int top, int width, int height);

// The bold face on or off; a widget that already has it keeps its font untouched.
void setBold(QWidget& widget, bool bold);

} // namespace vexo
