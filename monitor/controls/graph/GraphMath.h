#pragma once

#include "platform/runtime/Runtime.h"

#include <QString>

#include <cstdint>

// The number conversions of the graph: every fraction goes to the nearest
// integer, halves to the even neighbour.
namespace graphmath {

constexpr int TwipsPerPixel = vb::TwipsPerPixelX;

// A number written as text (the user's locale, or plain digits) to the nearest
// 32-bit integer; a number beyond the 32-bit range is held at the nearer end
// of it. Throws std::invalid_argument when the text is not a number.
std::int32_t textToLong(const QString &text);
// A value to the nearest 32-bit integer, held within the 32-bit range.
std::int32_t clampToLong(double value);

// Twips to whole pixels (positions snap to pixels, as the runtime places
// windows) and back.
using vb::toPixels;
inline double toTwips(int pixels) { return double(pixels) * TwipsPerPixel; }

} // namespace graphmath
