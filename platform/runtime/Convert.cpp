/*
 * Converts between texts and numbers with one rounding rule, halves to the even neighbour. Val
 * reads a leading number leniently. StrictNumber accepts only a whole numeric text, and the typed
 * To* readers build on it. The whole-number conversions round first and then check the range.
 * NumText prints the shortest round-trip fixed form.
 */
#include "platform/runtime/Convert.h"

#include <QLocale>

#include <stdexcept>

#include <charconv>
#include <cmath>
#include <limits>

namespace vb {

double RoundHalfEven(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // From 2^52 up every double is already whole, so there is nothing to round.
    if (std::fabs(scaled) >= 4503599627370496.0) // 2^52: already a whole number
        return value;
    // Values such as 0.25 or 1.15 are not exact in binary; a scaled value
    // within a few units of the last place of a half counts as that half.
    const double floorPart = std::floor(scaled);
    const double diff = scaled - floorPart;
    // The tolerance grows with the magnitude. For 1.15 at one decimal, scaled is about
    // 11.4999999999999982, which counts as 11.5. Floor 11 is odd, so the result is 12 / 10 = 1.2.
    const double tolerance = 8 * std::numeric_limits<double>::epsilon() * std::max(1.0, std::fabs(scaled));
    double rounded;
    if (std::fabs(diff - 0.5) <= tolerance)
        rounded = std::fmod(floorPart, 2.0) == 0.0 ? floorPart : floorPart + 1.0;
    else
        rounded = std::round(scaled);
    return rounded / scale;
}

double Val(const QString &text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    const int start = i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    const int digitsStart = i;
    // Only ASCII digits count. No exponent is read, so "1e3" gives 1.
    while (i < n && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128)
            ++i;
    }
    // No digits, or a lone point after an optional sign, gives 0. "-.5" still passes and reads
    // -0.5.
    if (i == digitsStart || (i == digitsStart + 1 && text[digitsStart] == '.'))
        return 0;
    bool ok = false;
    const double v = text.mid(start, i - start).toDouble(&ok);
    return ok ? v : 0;
}

std::optional<double> StrictNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // This filter rejects "inf", "nan", hex and comma decimals before parsing.
    for (QChar c : t)
        if (!(c.isDigit() || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E') || c.unicode() >= 128)
            return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // An overflowing text such as "1e999" is rejected.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<std::int16_t> ToInteger(double value)
{
    const double r = RoundHalfEven(value);
    // The range is checked after rounding: 32766.5 gives 32766, while 32767.5 rounds to 32768 and
    // fails. NaN passes through rounding unchanged and fails isfinite.
    if (!std::isfinite(r) || r < -32768.0 || r > 32767.0)
        return std::nullopt;
    return static_cast<std::int16_t>(r);
}

std::optional<std::int32_t> ToLong(double value)
{
    const double r = RoundHalfEven(value);
    if (!std::isfinite(r) || r < -2147483648.0 || r > 2147483647.0)
        return std::nullopt;
    return static_cast<std::int32_t>(r);
}

std::int16_t CInt(double value)
{
    const auto whole = ToInteger(value);
    if (!whole)
        throw std::overflow_error("overflow");
    return *whole;
}

std::int32_t CLng(double value)
{
    const auto whole = ToLong(value);
    if (!whole)
        throw std::overflow_error("overflow");
    return *whole;
}

std::optional<std::int16_t> ToInteger(const QString &text)
{
    const auto v = StrictNumber(text);
    return v ? ToInteger(*v) : std::nullopt;
}

std::optional<std::int32_t> ToLong(const QString &text)
{
    const auto v = StrictNumber(text);
    return v ? ToLong(*v) : std::nullopt;
}

std::optional<float> ToSingle(const QString &text)
{
    const auto v = StrictNumber(text);
    // Values beyond float's largest finite value are rejected. Tiny values narrow toward zero.
    if (!v || std::fabs(*v) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(*v);
}

std::optional<bool> ToBoolean(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    const auto v = StrictNumber(t);
    if (!v)
        return std::nullopt;
    // Any nonzero number is true: "2" gives true and "0.0" gives false.
    return *v != 0.0;
}

namespace {
// The shortest text that reads back as the same value, never in exponent form.
template <typename T> QString shortest(T value)
{
    // Also catches -0.0, which prints as "0" rather than "-0".
    if (value == 0)
        return QStringLiteral("0");
    // Large enough for the fixed form of any double, the longest being the smallest subnormal at a
    // few hundred characters.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString::number(double(value), 'g', 17);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}
} // namespace

QString NumText(double value) { return shortest(value); }
QString NumText(float value) { return shortest(value); }

// Zero counts as not negative and gives " 0".
QString SignedText(double value) { return value < 0 ? NumText(value) : " " + NumText(value); }

QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

} // namespace vb
