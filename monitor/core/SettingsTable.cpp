/*
 * Turns the registry text of the monitor's settings into typed values. The `converted`
 * specialisations parse one text per type. `Default` parses a setting's fallback text, and
 * `FromText` falls back to that default. `Read` gets the stored text through `Text` (or the
 * fallback text when the value is missing) and passes it to `FromText`. The helpers above the read
 * functions correct values the loader has read, before they are used.
 */
#include "monitor/core/SettingsTable.h"

#include "common/FullRegistry.h"
#include "platform/runtime/Convert.h"

#include <optional>

namespace Settings {

namespace {

// Declared only: each supported type has its own specialisation below, and any other `T` has no
// definition to link against.
template <typename T> std::optional<T> converted(const QString &text, Parse parse);

template <> std::optional<bool> converted(const QString &text, Parse) { return vb::ToBoolean(text); }

template <> std::optional<std::int16_t> converted(const QString &text, Parse parse)
{
    // With `Parse::Leading`, `vb::Val` first takes the number the text begins with, so text after
    // the number cannot make the conversion fail.
    return parse == Parse::Leading ? vb::ToInteger(vb::Val(text)) : vb::ToInteger(text);
}

template <> std::optional<std::int32_t> converted(const QString &text, Parse parse)
{
    return parse == Parse::Leading ? vb::ToLong(vb::Val(text)) : vb::ToLong(text);
}

template <> std::optional<float> converted(const QString &text, Parse) { return vb::ToSingle(text); }

template <> std::optional<QString> converted(const QString &text, Parse) { return text; }

// A scale limit as stored: a single-precision number that also fits 32 bits.
std::optional<float> usableLimit(const QString &text)
{
    const std::optional<float> limit = vb::ToSingle(text);
    // The limit must convert to a float and also to a 32-bit number; 1e10, for example, is a valid
    // float but fails the second check and is rejected.
    if (!limit || !vb::ToLong(*limit))
        return std::nullopt;
    return limit;
}

} // namespace

std::int16_t WatchedInterface(std::int16_t stored, int AdaptorCount, std::int16_t DefaultAdaptor)
{
    // With AdaptorCount 3, stored values 0 to 2 and -1 are kept as they are, while 3 or -2 become
    // DefaultAdaptor.
    return stored > AdaptorCount - 1 || stored < -1 ? DefaultAdaptor : stored;
}

std::int16_t AtLeastOneSample(std::int16_t window) { return window < 1 ? std::int16_t{1} : window; }

Limits UsableLimits(const QString &maxText, const QString &minText)
{
    const Limits defaults{Default(MaxLimits), Default(MinLimits)};
    const std::optional<float> maxLimit = usableLimit(maxText);
    const std::optional<float> minLimit = usableLimit(minText);
    const Limits read{maxLimit.value_or(defaults.Max), minLimit.value_or(defaults.Min)};
    // A text that is present but fails to convert makes the pair unusable; a missing text only
    // defaults that one limit.
    const bool unusable = (!maxText.isEmpty() && !maxLimit) || (!minText.isEmpty() && !minLimit);
    const bool defaulted = !maxLimit || !minLimit;
    // A missing maximum with a stored minimum of "200" reads as {100, 200}, which gives defaults;
    // stored "50" and "200" are returned as read.
    return unusable || (defaulted && read.Min >= read.Max) ? defaults : read;
}

std::int32_t UsablePeriod(std::int32_t stored) { return stored <= 0 ? 1000 : stored; }

std::int32_t PingCountdownFor(std::int32_t interval, std::int32_t period)
{
    // A 2000 ms interval over a 2000 ms period gives 1; a quotient that does not convert gives 0.
    return vb::ToLong(double(interval) / period).value_or(0);
}

std::int32_t PingTimeoutWithin(std::int32_t timeout, std::int32_t period)
{
    if (timeout <= period)
        return timeout;
    // A 1500 ms time-out over a 1000 ms period becomes 500.
    return vb::ToLong(period / 2.0).value_or(period);
}

QString Text(const Value &value) { return Text(value, QString::fromLatin1(value.fallback)); }

QString Text(const Value &value, const QString &fallback)
{
    return ReadRegistry(HKEY_CURRENT_USER, SettingsKey(), QString::fromLatin1(value.name), fallback);
}

template <typename T> T Default(const Setting<T> &setting)
{
    // A fallback text that does not convert to `T` gives a value-initialised `T`.
    return converted<T>(QString::fromLatin1(setting.fallback), setting.parse).value_or(T{});
}

template <typename T> T FromText(const Setting<T> &setting, const QString &text)
{
    return converted<T>(text, setting.parse).value_or(Default(setting));
}

template <typename T> T Read(const Setting<T> &setting) { return FromText(setting, Text(setting)); }

std::int16_t Read(const Setting<std::int16_t> &setting, std::int16_t fallback)
{
    // The run-time fallback is written as number text, so a missing value goes through the same
    // parse as a stored one.
    return converted<std::int16_t>(Text(setting, vb::NumText(int(fallback))), setting.parse).value_or(fallback);
}

bool Write(const Value &value, const QString &text)
{
    return WriteRegistry(HKEY_CURRENT_USER, SettingsKey(), QString::fromLatin1(value.name), text);
}

bool Delete(const Value &value)
{
    return DeleteRegistry(HKEY_CURRENT_USER, SettingsKey(), QString::fromLatin1(value.name));
}

// Explicit instantiations give other files the header's templates without their bodies; a type not
// listed here has none.
template bool Read(const Setting<bool> &);
template std::int16_t Read(const Setting<std::int16_t> &);
template std::int32_t Read(const Setting<std::int32_t> &);
template float Read(const Setting<float> &);
template QString Read(const Setting<QString> &);
template bool FromText(const Setting<bool> &, const QString &);
template std::int16_t FromText(const Setting<std::int16_t> &, const QString &);
template std::int32_t FromText(const Setting<std::int32_t> &, const QString &);
template float FromText(const Setting<float> &, const QString &);
template QString FromText(const Setting<QString> &, const QString &);
template bool Default(const Setting<bool> &);
template std::int16_t Default(const Setting<std::int16_t> &);
template std::int32_t Default(const Setting<std::int32_t> &);
template float Default(const Setting<float> &);
template QString Default(const Setting<QString> &);

} // namespace Settings
