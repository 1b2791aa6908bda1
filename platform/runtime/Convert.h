#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Conversions between texts and numbers as the programs use them.
// Rounding everywhere takes halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
namespace vb {

// Rounds to the given number of decimals, halves to the even neighbour.
double RoundHalfEven(double value, int decimals = 0);

// The lenient read: the number the text begins with (leading blanks skipped,
// an optional sign, digits with an optional decimal part); 0 when there is none.
double Val(const QString &text);

// The strict read: the whole text (blanks around it allowed) must be a number.
std::optional<double> StrictNumber(const QString &text);

// Strict conversions to the runtime's types; nullopt when the text is not a
// number or the rounded value lies outside the type's range.
std::optional<std::int16_t> ToInteger(const QString &text);
std::optional<std::int32_t> ToLong(const QString &text);
std::optional<float> ToSingle(const QString &text);
// The words True and False in any letter case, or a number (0 is false).
std::optional<bool> ToBoolean(const QString &text);

// Whole-number conversions of a value with halves to even; nullopt outside the range.
std::optional<std::int16_t> ToInteger(double value);
std::optional<std::int32_t> ToLong(double value);
// CInt and CLng: halves to even; std::overflow_error outside the range or for NaN.
std::int16_t CInt(double value);
std::int32_t CLng(double value);

// A number in its shortest decimal form, without thousands separators
// (1024, 12.5, -3, 0.1).
QString NumText(double value);
// A single-precision value in its shortest form as a single (0.1f is "0.1").
QString NumText(float value);
inline QString NumText(int value) { return QString::number(value); }
inline QString NumText(unsigned value) { return QString::number(value); }
inline QString NumText(long value) { return QString::number(value); }
inline QString NumText(long long value) { return QString::number(value); }
// The signed form: one leading blank for values that are not negative (" 2", "-1").
QString SignedText(double value);
// True or False.
QString BoolText(bool value);

} // namespace vb
