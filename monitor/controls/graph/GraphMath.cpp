/*
 * Turns numbers and numeric text into 32-bit integers for the graph: text is tried as a strict
 * number first, then in the user's locale, and every value is clamped to the 32-bit range before
 * rounding.
 */
#include "monitor/controls/graph/GraphMath.h"

#include "platform/runtime/Convert.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace graphmath {

std::int32_t clampToLong(double value)
{
    // NaN cannot be clamped to any end of the range, so it is refused.
    if (std::isnan(value))
        throw std::invalid_argument("type mismatch");
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    // Clamping before CLng keeps the conversion in range: 3e9 becomes 2147483647.
    return vb::CLng(std::clamp(value, lowest, highest));
}

std::int32_t textToLong(const QString &text)
{
    if (const auto number = vb::StrictNumber(text))
        return clampToLong(*number);
    // A number written the user's way ("0,5" where the comma is the decimal sign).
    bool ok = false;
    const double value = QLocale::system().toDouble(text.trimmed(), &ok);
    // An infinite result is refused here, not clamped.
    if (!ok || !std::isfinite(value))
        throw std::invalid_argument("type mismatch");
    return clampToLong(value);
}

} // namespace graphmath
