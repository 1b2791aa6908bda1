#include "monitor/controls/graph/GraphMath.h"

#include "platform/runtime/Convert.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace graphmath {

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
        return vb::CLng(*number);
    // A number written the user's way ("0,5" where the comma is the decimal sign).
    bool ok = false;
    const double value = QLocale::system().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        throw std::invalid_argument("type mismatch");
    return vb::CLng(value);
}

} // namespace graphmath
