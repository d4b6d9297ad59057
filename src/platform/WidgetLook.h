#pragma once

#include <QPalette>
#include <cstdint>

class QWidget;

namespace vexo {

// One palette role of a widget in a colour value 0x00BBGGRR.
void setRoleColor(QWidget& widget, QPalette::ColorRole role, std::int32_t color);

// The bold face on or off; a widget that already has it keeps its font untouched.
void setBold(QWidget& widget, bool bold);

} // namespace vexo
