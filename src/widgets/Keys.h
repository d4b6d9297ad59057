#pragma once

#include <Qt>

// Keys as the board's key handling (Form_KeyDown) sees them: the key code and a Shift argument.
namespace vexo::keys {

// The bits of the Shift argument.
inline constexpr int shiftBit = 1;
inline constexpr int ctrlBit = 2;
inline constexpr int altBit = 4;

// The Shift argument of a key event's modifiers.
inline int shiftState(Qt::KeyboardModifiers modifiers) {
    return (modifiers.testFlag(Qt::ShiftModifier) ? shiftBit : 0) |
           (modifiers.testFlag(Qt::ControlModifier) ? ctrlBit : 0) |
           (modifiers.testFlag(Qt::AltModifier) ? altBit : 0);
}

// Ctrl+S, with no other modifier, saves the list.
inline constexpr int saveKey = Qt::Key_S;
inline constexpr int saveShift = ctrlBit;
inline constexpr bool isSave(int keyCode, int shift) {
    return keyCode == saveKey && shift == saveShift;
}

} // namespace vexo::keys
