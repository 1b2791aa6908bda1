#include "monitor/controls/graph/GraphMath.h"

#include "platform/runtime/Convert.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace graphmath {

std::int32_t clng(double value)
{
    const double r = std::nearbyint(value);
    if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max()))
        throw std::overflow_error("overflow");
    return static_cast<std::int32_t>(r);
}

std::int16_t cint(double value)
{
    const double r = std::nearbyint(value);
    if (!(r >= std::numeric_limits<std::int16_t>::min() && r <= std::numeric_limits<std::int16_t>::max()))
        throw std::overflow_error("overflow");
    return static_cast<std::int16_t>(r);
}

std::int32_t sub32(std::int32_t a, std::int32_t b)
{
    const std::int64_t d = std::int64_t(a) - std::int64_t(b);
    if (d < std::numeric_limits<std::int32_t>::min() || d > std::numeric_limits<std::int32_t>::max())
        throw std::overflow_error("overflow");
    return static_cast<std::int32_t>(d);
}

std::int32_t textToLong(const QString &text)
{
    if (const auto number = vb::StrictNumber(text))
        return clng(*number);
    // A number written the user's way ("0,5" where the comma is the decimal sign).
    bool ok = false;
    const double value = QLocale::system().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        throw std::invalid_argument("type mismatch");
    return clng(value);
}

int toPixels(double twips)
{
    const double px = std::nearbyint(twips / TwipsPerPixel);
    if (!(px > -1e9))
        return -1000000000;
    return px < 1e9 ? static_cast<int>(px) : 1000000000;
}

} // namespace graphmath
