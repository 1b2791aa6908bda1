#pragma once

#include <Qt>

#include <cstdint>

namespace vb {

// The Button argument of the runtime's mouse events: 1 left, 2 right, 4 middle.
std::int16_t MouseButton(Qt::MouseButtons buttons);
// The Shift argument: 1 shift, 2 ctrl, 4 alt.
std::int16_t ShiftState(Qt::KeyboardModifiers modifiers);

} // namespace vb
