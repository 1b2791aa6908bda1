#pragma once

#include <cstdint>

class QKeyEvent;

namespace vb {

// The KeyCode argument of the runtime's KeyDown and KeyUp events: the
// key's virtual-key number (65 to 90 for the letters, 48 to 57 for the
// digits, 37 to 40 for the arrows, 112 on for F1, ...); 0 for a key that
// has none.
std::int16_t KeyCode(const QKeyEvent &event);
// The KeyAscii argument of KeyPress: the character the key typed as an
// 8-bit code (63, "?", for a character outside that range); 0 when the key
// typed no character.
std::int16_t KeyAscii(const QKeyEvent &event);

} // namespace vb
