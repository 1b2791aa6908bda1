/*
 * Packs Qt mouse buttons and keyboard modifiers into the runtime's bit sums: for example, left and
 * middle held gives 1 | 4 = 5, and shift with alt gives 5. Other buttons and modifiers add
 * nothing.
 */
#include "platform/runtime/widgets/Mouse.h"

namespace vb {

std::int16_t MouseButton(Qt::MouseButtons buttons)
{
    std::int16_t result = 0;
    if (buttons & Qt::LeftButton)
        result |= 1;
    if (buttons & Qt::RightButton)
        result |= 2;
    if (buttons & Qt::MiddleButton)
        result |= 4;
    return result;
}

std::int16_t ShiftState(Qt::KeyboardModifiers modifiers)
{
    std::int16_t result = 0;
    if (modifiers & Qt::ShiftModifier)
        result |= 1;
    if (modifiers & Qt::ControlModifier)
        result |= 2;
    if (modifiers & Qt::AltModifier)
        result |= 4;
    return result;
}

} // namespace vb
