#pragma once

#include "common/FullRegistry.h"

#include <QString>

#include <cstdint>

// Every value of the monitor's settings key (SettingsKey()): its name, the
// type it is read as, the text a missing value reads as, and the correction
// the loader makes to what it read. Each value is a registry string; whoever
// writes it chooses its text form. The loader (Module1::ReadSettings), the
// options window's Apply, the menus, the saved-data view, the history store
// and the other windows reach a value through its entry here only.
// Window placement (section + "Top", "Left", "Height") keeps its own rule in
// FormPlacement: its names are made from each window's section and its
// defaults from the screen.
namespace Settings {

// How a number's text is read: the whole text is the number, or the number
// the text begins with (leading blanks skipped, anything after it ignored, 0
// when there is none).
enum class Parse : std::uint8_t { Whole, Leading };

// A value's name and default, whatever its type.
struct Value {
    const char *name;
    // The text a missing value reads as; null where the default is only
    // known at run time (WatchingIP: the interface of the best route).
    const char *fallback;
    Parse parse;
};

// A value read as T: bool (True or False in any letter case, or a number, 0
// being false), std::int16_t or std::int32_t (a number rounded to a whole
// one, halves to the even neighbour), float, or QString (the text as it
// stands). A text that does not convert to T reads as the default.
template <typename T> struct Setting : Value {
    constexpr Setting(const char *name, const char *fallback, Parse parse = Parse::Whole) : Value{name, fallback, parse}
    {
    }
};

// ---- Read by the loader, in its order, and written as a whole by Apply ----

inline constexpr Setting<bool> ShowFloatingBars{"ShowFloatingBars", "True"};
inline constexpr Setting<bool> ShowSystrayBars{"ShowSystrayBars", "True"};
inline constexpr Setting<bool> ShowSystrayValues{"ShowSystrayValues", "False"};
inline constexpr Setting<bool> EnablePing{"EnablePing", "False"};
inline constexpr Setting<bool> DisplayBytes{"DisplayBytes", "False"};
inline constexpr Setting<std::int16_t> ShowSystrayTypeValues{"ShowSystrayTypeValues", "1"};
inline constexpr Setting<bool> StartInSystray{"StartInSystray", "False"};
// Read by the windows that apply it (no global holds it).
inline constexpr Setting<std::int16_t> FloatingBarsOpacity{"FloatingBarsOpacity", "150"};

inline constexpr Setting<std::int16_t> WatchingIP{"WatchingIP", nullptr, Parse::Leading};
// -1 stands for the best interface; below it, or beyond the last of
// AdaptorCount interfaces, the watched interface is DefaultAdaptor.
std::int16_t WatchedInterface(std::int16_t stored, int AdaptorCount, std::int16_t DefaultAdaptor);

inline constexpr Setting<std::int32_t> DownloadColor{"DownloadColor", "16711680"};
inline constexpr Setting<std::int32_t> UploadColor{"UploadColor", "65280"};
inline constexpr Setting<std::int32_t> PingColor{"PingColor", "16711935"};
inline constexpr Setting<std::int32_t> GraphColor{"GraphColor", "16777215"};

inline constexpr Setting<std::int16_t> GraphSample{"GraphSample", "1"};
inline constexpr Setting<std::int16_t> BarSample{"BarSample", "1"};
// A statistics window (GraphSample, BarSample, PingSample) holds at least one
// sample: an empty one has no average and would end every tick inside the
// statistics.
std::int16_t AtLeastOneSample(std::int16_t window);

inline constexpr Setting<bool> AutomaticLimits{"AutomaticLimits", "True"};
inline constexpr Setting<float> MaxLimits{"MaxLimits", "100"};
inline constexpr Setting<float> MinLimits{"MinLimits", "0"};
struct Limits {
    float Max = 0;
    float Min = 0;
};
// The limits as stored (an empty text for a missing one). The graph and the
// meters take them as 32-bit numbers: a stored limit that is no number or
// lies beyond that range is unusable, and the two limits then take their
// defaults together; so do they when a missing limit's default would not
// leave the minimum below the maximum (a default maximum of 100 over a stored
// minimum of 200 would turn the scale over).
Limits UsableLimits(const QString &maxText, const QString &minText);

inline constexpr Setting<std::int16_t> GraphDisplay{"GraphDisplay", "3"};
inline constexpr Setting<std::int16_t> BarDisplay{"BarDisplay", "3"};
inline constexpr Setting<std::int16_t> UseCSV{"UseCSV", "0"};

// The sampling period in milliseconds, despite its name.
inline constexpr Setting<std::int32_t> SamplesPerSecond{"SamplesPerSecond", "2000"};
// 0 or below becomes 1000, as a period below 100 ms does at start-up, before
// anything divides by it.
std::int32_t UsablePeriod(std::int32_t stored);

// Kept as text; the sample buffers grow to its number, at most to
// kMaxBufferedSamples (a larger value simply flushes when the buffer is full).
inline constexpr Setting<QString> UpdateSamples{"UpdateSamples", "500"};
// The most samples the buffers hold between two flushes, and the largest
// value the options window lets UpdateSamples take.
inline constexpr int kMaxBufferedSamples = 32000;

inline constexpr Setting<std::int16_t> PurgeAfter{"PurgeAfter", "30"};
inline constexpr Setting<std::int16_t> EstimateUsage{"EstimateUsage", "24"};
inline constexpr Setting<QString> PingHost{"PingHost", "1.1.1.1"};
inline constexpr Setting<std::int32_t> PingmSeconds{"PingmSeconds", "2000"};
// The ticks from one ping to the next (the sampling tick counts them down):
// the interval over the period as a whole number, halves to the even
// neighbour; 0 where the quotient is no 32-bit number (a period of 0).
std::int32_t PingCountdownFor(std::int32_t interval, std::int32_t period);
inline constexpr Setting<std::int16_t> PacketSize{"PacketSize", "1000"};
inline constexpr Setting<std::int16_t> PingSample{"PingSample", "10"};

inline constexpr Setting<std::int32_t> PingTimeout{"PingTimeout", "500", Parse::Leading};
// A ping is waited for within the tick: a time-out longer than the period
// becomes half the period, as a whole number (halves to the even neighbour).
// The options window limits its time-out field by the same rule.
std::int32_t PingTimeoutWithin(std::int32_t timeout, std::int32_t period);

inline constexpr Setting<std::int16_t> PingDisplay{"PingDisplay", "3"};
// Read twice by the loader: first as a number compared with 1, then into its global.
inline constexpr Setting<std::int16_t> PingDisplayGraph{"PingDisplayGraph", "0"};
inline constexpr Setting<std::int16_t> PingTranslate{"PingTranslate", "0"};

// ---- The saved-data view's values: read at start-up, written by the view ----

inline constexpr Setting<std::int16_t> SaveGraphDisplay{"SaveGraphDisplay", "3"};
inline constexpr Setting<std::int16_t> SaveAutomaticLimits{"SaveAutomaticLimits", "1"};
inline constexpr Setting<float> SaveMaxLimits{"SaveMaxLimits", "100"};
inline constexpr Setting<float> SaveMinLimits{"SaveMinLimits", "0"};
inline constexpr Setting<std::int16_t> SaveGraphSample{"SaveGraphSample", "10"};
inline constexpr Setting<std::int32_t> SaveSamplesPerPage{"SaveSamplesPerPage", "500"};

// ---- Other values of the key ----

// "1": look for a newer version at start-up; written by the about window.
inline constexpr Setting<QString> AutoUpdate{"AutoUpdate", "1"};

// ---- Reading and writing one value ----

// The value as stored, or its default text (or the given one) when it is missing.
QString Text(const Value &value);
QString Text(const Value &value, const QString &fallback);
// The value read as its type; the default where the text is missing or does not convert.
template <typename T> T Read(const Setting<T> &setting);
// A text read as Read reads the stored one (a field that is about to be written, say).
template <typename T> T FromText(const Setting<T> &setting, const QString &text);
// With a default found at run time.
std::int16_t Read(const Setting<std::int16_t> &setting, std::int16_t fallback);
// The default, as the type.
template <typename T> T Default(const Setting<T> &setting);
// A value that cannot be written stays as it was; whoever reads it next takes what is there.
bool Write(const Value &value, const QString &text);
bool Delete(const Value &value);

} // namespace Settings
