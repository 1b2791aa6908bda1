#include "monitor/core/Module1.h"

#include "common/FullRegistry.h"
#include "platform/runtime/Convert.h"

#include <algorithm>
#include <optional>

namespace Module1 {

namespace {

// Reads one value of the settings key in the type of its global. A text that
// does not convert (letters in a number, a number outside the type's range)
// takes the value's default.
class SettingsReader {
public:
    QString text(const char *name, const QString &fallback) const
    {
        return ReadRegistry(HKEY_CURRENT_USER, key_, QLatin1String(name), fallback);
    }
    bool boolean(const char *name, bool fallback) const
    {
        return vb::ToBoolean(text(name, vb::BoolText(fallback))).value_or(fallback);
    }
    std::int16_t integer(const char *name, std::int16_t fallback) const
    {
        return vb::ToInteger(text(name, vb::NumText(int(fallback)))).value_or(fallback);
    }
    std::int32_t longValue(const char *name, std::int32_t fallback) const
    {
        return vb::ToLong(text(name, vb::NumText(int(fallback)))).value_or(fallback);
    }
    // The number the text begins with, rounded; trailing text is ignored.
    std::int16_t leadingInteger(const char *name, std::int16_t fallback) const
    {
        return vb::ToInteger(vb::Val(text(name, vb::NumText(int(fallback))))).value_or(fallback);
    }
    std::int32_t leadingLong(const char *name, std::int32_t fallback) const
    {
        return vb::ToLong(vb::Val(text(name, vb::NumText(int(fallback))))).value_or(fallback);
    }

private:
    QString key_ = SettingsKey();
};

// A scale limit as stored: a single-precision number that also fits 32 bits.
std::optional<float> usableLimit(const QString &text)
{
    const std::optional<float> limit = vb::ToSingle(text);
    if (!limit || !vb::ToLong(*limit))
        return std::nullopt;
    return limit;
}

// A statistics window holds at least one sample: an empty one has no average
// and would end every tick inside the statistics.
std::int16_t atLeastOneSample(std::int16_t window) { return window < 1 ? std::int16_t{1} : window; }

void growBuffers(Globals &m)
{
    const std::int32_t wanted = vb::ToLong(std::min<double>(vb::Val(m.UpdateSamples), kMaxBufferedSamples)).value_or(0);
    const int lastColumn = int(m.SavePerSecondArray.size()) - 1;
    if (wanted <= lastColumn)
        return;
    const int columns = wanted + 1;
    m.SaveArray.redim(4, columns, true);
    m.SaveDateArray.resize(std::size_t(columns));
    m.SavePerSecondArray.resize(std::size_t(columns), 0.0f);
}

} // namespace

SettingsRead ReadSettings(Globals &m, int AdaptorCount)
{
    const SettingsReader r;
    SettingsRead read;

    // Display switches.
    m.ShowFloatingBars = r.boolean("ShowFloatingBars", true);
    m.ShowSystrayBars = r.boolean("ShowSystrayBars", true);
    m.ShowSystrayValues = r.boolean("ShowSystrayValues", false);
    m.EnablePing = r.boolean("EnablePing", false);
    m.DisplayBytes = r.boolean("DisplayBytes", false);
    m.ShowSystrayTypeValues = r.integer("ShowSystrayTypeValues", 1);
    m.StartInSystray = r.boolean("StartInSystray", false);

    // The watched interface.
    m.WatchingIP = r.leadingInteger("WatchingIP", m.DefaultAdaptor);
    // Above the last index, or below -1 (which means "the best interface"), is out of range.
    if (m.WatchingIP > AdaptorCount - 1 || m.WatchingIP < -1)
        m.WatchingIP = m.DefaultAdaptor;

    // Colours and graph series.
    m.DownloadColor = r.longValue("DownloadColor", 16711680);
    m.UploadColor = r.longValue("UploadColor", 65280);
    m.PingColor = r.longValue("PingColor", 16711935);
    m.GraphColor = r.longValue("GraphColor", 16777215);
    read.PingSeriesStored = vb::StrictNumber(r.text("PingDisplayGraph", "0")).value_or(0) == 1;

    // Statistic windows and scale limits.
    m.GraphSample = atLeastOneSample(r.integer("GraphSample", 1));
    m.BarSample = atLeastOneSample(r.integer("BarSample", 1));
    const bool automaticBefore = m.AutomaticLimits;
    m.AutomaticLimits = r.boolean("AutomaticLimits", true);
    read.AutomaticLimitsSwitchedOn = m.AutomaticLimits && !automaticBefore;
    // The graph and the meters take the limits as 32-bit numbers: a stored
    // limit that is no number or lies beyond that range is unusable, and the
    // two limits then take their defaults together; so do they when a missing
    // limit's default would not leave the minimum below the maximum. A default
    // maximum of 100 over a stored minimum of 200 would turn the scale over.
    const QString maxText = r.text("MaxLimits", QString());
    const QString minText = r.text("MinLimits", QString());
    const std::optional<float> maxLimits = usableLimit(maxText);
    const std::optional<float> minLimits = usableLimit(minText);
    m.MaxLimits = maxLimits.value_or(100);
    m.MinLimits = minLimits.value_or(0);
    const bool unusable = (!maxText.isEmpty() && !maxLimits) || (!minText.isEmpty() && !minLimits);
    const bool defaulted = !maxLimits || !minLimits;
    if (unusable || (defaulted && m.MinLimits >= m.MaxLimits)) {
        m.MaxLimits = 100;
        m.MinLimits = 0;
    }

    // Statistics, store, period and buffers.
    m.GraphDisplay = r.integer("GraphDisplay", 3);
    m.BarDisplay = r.integer("BarDisplay", 3);
    m.UseCSV = r.integer("UseCSV", 0);
    m.SamplesPerSecond = r.longValue("SamplesPerSecond", 2000);
    if (m.SamplesPerSecond <= 0)
        m.SamplesPerSecond = 1000; // as a period below 100 ms, before anything divides by it
    m.UpdateSamples = r.text("UpdateSamples", "500");
    growBuffers(m);

    // History and ping.
    m.PurgeAfter = r.integer("PurgeAfter", 30);
    m.EstimateUsage = r.integer("EstimateUsage", 24);
    m.PingHost = r.text("PingHost", "1.1.1.1");
    m.PingmSeconds = r.longValue("PingmSeconds", 2000);
    m.PingCountdown = vb::ToLong(double(m.PingmSeconds) / m.SamplesPerSecond).value_or(0);
    m.PacketSize = r.integer("PacketSize", 1000);
    m.PingSample = atLeastOneSample(r.integer("PingSample", 10));
    m.PingTimeout = r.leadingLong("PingTimeout", 500);
    if (m.PingTimeout > m.SamplesPerSecond)
        m.PingTimeout = vb::ToLong(m.SamplesPerSecond / 2.0).value_or(m.SamplesPerSecond);
    m.PingDisplay = r.integer("PingDisplay", 3);
    m.PingDisplayGraph = r.integer("PingDisplayGraph", 0);
    m.PingTranslate = r.integer("PingTranslate", 0);
    return read;
}

} // namespace Module1
