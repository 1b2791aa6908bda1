#include "monitor/core/Statistics.h"

#include "monitor/core/Module1.h"
#include "platform/runtime/Convert.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace Statistics {

namespace {

constexpr double NoMinimum = 32000;

[[noreturn]] void overflow() { throw std::overflow_error("Overflow"); }

double roundToOneDecimal(double value) { return vb::RoundHalfEven(value, 1); }

std::int32_t toLong(double value)
{
    const std::optional<std::int32_t> whole = vb::ToLong(value);
    if (!whole)
        overflow();
    return *whole;
}

std::int32_t displayed(double value) { return toLong(roundToOneDecimal(value)); }

// 2 x PacketSize, a 16-bit product.
double echoBytes(const Module1::Globals &m)
{
    const int bytes = 2 * m.PacketSize;
    if (bytes > std::numeric_limits<std::int16_t>::max() || bytes < std::numeric_limits<std::int16_t>::min())
        overflow();
    return bytes;
}

// Kilobytes per second of the echo payload sent and returned in one round trip of r ms.
double throughput(const Module1::Globals &m, std::int32_t roundTrip)
{
    return (1.0 / (roundTrip / 1000.0)) * echoBytes(m) / 1024.0;
}

// The current value as the display reads it: through its text in the user's
// number format, so that only the whole part counts where the decimal
// separator is not a point.
std::int32_t currentValueFromText(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return toLong(vb::Val(locale.toString(value, 'g', 15)));
}

// How the user's number format lets a current value be read without its text.
enum class Separator { Point, Comma, Other };
struct NumberFormat {
    QLocale locale;
    Separator separator = Separator::Other;
    bool minus = false; // negative numbers begin with '-'
};

const NumberFormat &numberFormat()
{
    thread_local NumberFormat format{QLocale::c(), Separator::Point, true};
    const QLocale current;
    if (current != format.locale) {
        format.locale = current;
        const bool ascii = current.zeroDigit() == QLatin1String("0");
        const QString point = current.decimalPoint();
        format.separator = !ascii                        ? Separator::Other
                           : point == QLatin1String(".") ? Separator::Point
                           : point == QLatin1String(",") ? Separator::Comma
                                                         : Separator::Other;
        format.minus = current.negativeSign() == QLatin1String("-");
    }
    return format;
}

// currentValueFromText without the text where the result is sure to be the
// same. The text holds the value to 15 significant digits in plain notation
// (from 1e-4 up to 1e15), in ASCII digits: where the separator is a point
// the text is read whole and rounded to a whole number, where it is a comma
// only its whole part is read. The 15 digits move a value below 2^31 by at
// most 5e-6; a value farther than that from where the rounding (or the cut)
// changes its result gives the same whole number as its text does, and so
// does one exactly there (a half or a whole number has fewer digits).
std::int32_t currentValue(double value)
{
    const double magnitude = std::fabs(value);
    const NumberFormat &format = numberFormat();
    const bool plain = value == 0 || (magnitude >= 1e-4 && magnitude < 2147483648.0);
    if (!plain || format.separator == Separator::Other || (value < 0 && !format.minus))
        return currentValueFromText(value);
    constexpr double Margin = 1e-5;
    if (format.separator == Separator::Point) {
        const double fraction = magnitude - std::floor(magnitude);
        if (fraction != 0.5 && std::fabs(fraction - 0.5) <= Margin)
            return currentValueFromText(value);
        return toLong(value);
    }
    const double whole = std::trunc(value);
    const double nearest = std::round(value);
    if (value != nearest && std::fabs(value - nearest) <= Margin)
        return currentValueFromText(value);
    return toLong(whole);
}

} // namespace

std::int32_t GetAvg(const Module1::Globals &m, std::int16_t Selection, double CurrentValue,
                    const SampleTable &tmpSaveArray, std::int16_t SaveNumber, std::int16_t &Sample,
                    std::int32_t SampleCount, bool bSavedData, std::int32_t lngCurrentLocation)
{
    if (!bSavedData)
        lngCurrentLocation = SampleCount;
    const int lastColumn = tmpSaveArray.lastColumn();
    if (Sample > lastColumn)
        Sample = static_cast<std::int16_t>(lastColumn);
    if (lngCurrentLocation == 0)
        return 0;

    const std::int64_t windowStart = std::int64_t{lngCurrentLocation} - Sample;
    if (windowStart < std::numeric_limits<std::int32_t>::min() ||
        windowStart > std::numeric_limits<std::int32_t>::max())
        overflow();
    const bool translated = SaveNumber == 3 && m.PingTranslate == 1;

    // The value at window position p (newest first): p >= 1 is column p.
    auto value = [&](std::int64_t p) -> std::int32_t {
        if (p < 1) {
            p += lastColumn;
            if (p < 1)
                return 0;
        }
        return tmpSaveArray.at(SaveNumber, static_cast<int>(p));
    };
    const std::int64_t newest = lngCurrentLocation;
    const std::int64_t oldest = windowStart + 1;

    switch (Selection) {
    case Peak: {
        std::int32_t result = 0;
        for (std::int64_t p = newest; p >= oldest; --p) {
            const std::int32_t v = value(p);
            if (!translated) {
                if (v > result)
                    result = v;
            } else if (v != 0) {
                const double t = throughput(m, v);
                if (t > result)
                    result = displayed(t);
            }
        }
        return result;
    }
    case Average: {
        double sum = 0;
        if (!translated) {
            std::int64_t total = 0;
            for (std::int64_t p = newest; p >= oldest; --p) {
                total += value(p);
                if (total > std::numeric_limits<std::int32_t>::max() ||
                    total < std::numeric_limits<std::int32_t>::min())
                    overflow();
            }
            sum = static_cast<double>(total);
        } else {
            double last = 0;
            for (std::int64_t p = newest; p >= oldest; --p) {
                const std::int32_t v = value(p);
                if (v != 0)
                    last = roundToOneDecimal(throughput(m, v));
                sum = vb::RoundHalfEven(sum + last);
            }
        }
        if (Sample == 0)
            overflow();
        return displayed(sum / Sample);
    }
    case Lull: {
        if (!translated) {
            std::int32_t result = static_cast<std::int32_t>(NoMinimum);
            for (std::int64_t p = newest; p >= oldest; --p)
                result = std::min(result, value(p));
            return result;
        }
        std::int32_t result = static_cast<std::int32_t>(NoMinimum);
        double last = 0;
        for (std::int64_t p = newest; p >= oldest; --p) {
            const std::int32_t v = value(p);
            if (v != 0)
                last = throughput(m, v);
            if (last < result)
                result = displayed(last);
        }
        return result;
    }
    case RealTime: {
        if (!translated)
            return currentValue(CurrentValue);
        if (CurrentValue == 0)
            return 0;
        const double perBits = m.DisplayBytes ? 1.0 : 8.0;
        return displayed(1000.0 / CurrentValue * echoBytes(m) / 1024.0 * perBits);
    }
    default:
        return 0;
    }
}

} // namespace Statistics
