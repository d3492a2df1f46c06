#pragma once

#include <Qt>

namespace quorvix {

// The program's shortcuts name three modifiers: the command key is Ctrl, the
// option key is Alt, and the control key, which Ctrl already stands for, is
// Shift. Every shortcut that combines the command and the control key uses
// Ctrl+Shift, one that uses the control key alone uses Shift.
inline constexpr Qt::KeyboardModifier CommandKeyModifier = Qt::ControlModifier;
inline constexpr Qt::KeyboardModifier OptionKeyModifier = Qt::AltModifier;
inline constexpr Qt::KeyboardModifier ControlKeyModifier = Qt::ShiftModifier;

} // namespace quorvix
