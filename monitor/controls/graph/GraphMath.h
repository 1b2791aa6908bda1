#pragma once

#include "platform/runtime/Runtime.h"

#include <QString>

#include <cstdint>

// The number conversions of the graph: every fraction goes to the nearest
// integer, halves to the even neighbour; a result outside the target type is
// an overflow.
namespace graphmath {

constexpr int TwipsPerPixel = vb::TwipsPerPixelX;

// 32-bit difference a - b; throws std::overflow_error when it does not fit.
std::int32_t sub32(std::int32_t a, std::int32_t b);
// A number written as text (the user's locale, or plain digits) to the nearest
// 32-bit integer. Throws std::invalid_argument when the text is not a number
// and std::overflow_error when it is out of range.
std::int32_t textToLong(const QString &text);

// Twips to whole pixels (positions snap to pixels, as the runtime places
// windows) and back.
using vb::toPixels;
inline double toTwips(int pixels) { return double(pixels) * TwipsPerPixel; }

} // namespace graphmath
