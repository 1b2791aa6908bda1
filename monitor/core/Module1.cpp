/*
 * Fills a Globals from the settings key. ReadSettings reads each value with its table default and
 * correction in a fixed order. It derives the ping countdown and time-out from the period it has
 * just read, then grows the sample buffers to the stored size. It also returns which changes the
 * windows must react to.
 */
#include "monitor/core/Module1.h"

#include "monitor/core/SettingsTable.h"
#include "platform/runtime/Convert.h"

#include <algorithm>

namespace Module1 {

namespace {

// Buffers only grow. Column 0 is unused, so an UpdateSamples of 600 (capped at
// kMaxBufferedSamples) needs 601 columns. If 601 are already there, or a later value of 300 is
// read, nothing changes. A conversion that fails counts as 0, which never grows them.
void growBuffers(Globals &m)
{
    const std::int32_t wanted =
        vb::ToLong(std::min<double>(vb::Val(m.UpdateSamples), Settings::kMaxBufferedSamples)).value_or(0);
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
    using namespace Settings;
    SettingsRead read;

    // Display switches.
    m.ShowFloatingBars = Read(ShowFloatingBars);
    m.ShowSystrayBars = Read(ShowSystrayBars);
    m.ShowSystrayValues = Read(ShowSystrayValues);
    m.EnablePing = Read(EnablePing);
    m.DisplayBytes = Read(DisplayBytes);
    m.ShowSystrayTypeValues = Read(ShowSystrayTypeValues);
    m.StartInSystray = Read(StartInSystray);

    // The watched interface.
    m.WatchingIP = WatchedInterface(Read(WatchingIP, m.DefaultAdaptor), AdaptorCount, m.DefaultAdaptor);

    // Colours and graph series.
    m.DownloadColor = Read(DownloadColor);
    m.UploadColor = Read(UploadColor);
    m.PingColor = Read(PingColor);
    m.GraphColor = Read(GraphColor);
    // Text that is not a number falls back to 0, so it leaves the flag off.
    read.PingSeriesStored = vb::StrictNumber(Text(PingDisplayGraph)).value_or(0) == 1;

    // Statistic windows and scale limits.
    m.GraphSample = AtLeastOneSample(Read(GraphSample));
    m.BarSample = AtLeastOneSample(Read(BarSample));
    // Taken before the read, so the flag reports only an off-to-on change and not a setting that
    // was already on.
    const bool automaticBefore = m.AutomaticLimits;
    m.AutomaticLimits = Read(AutomaticLimits);
    read.AutomaticLimitsSwitchedOn = m.AutomaticLimits && !automaticBefore;
    const Limits limits = UsableLimits(Text(MaxLimits, QString()), Text(MinLimits, QString()));
    m.MaxLimits = limits.Max;
    m.MinLimits = limits.Min;

    // Statistics, store, period and buffers.
    m.GraphDisplay = Read(GraphDisplay);
    m.BarDisplay = Read(BarDisplay);
    m.UseCSV = Read(UseCSV);
    // The period must be read before PingCountdown and PingTimeout, which are derived from it
    // below, just as UpdateSamples must come before growBuffers.
    m.SamplesPerSecond = UsablePeriod(Read(SamplesPerSecond));
    m.UpdateSamples = Read(UpdateSamples);
    growBuffers(m);

    // History and ping.
    m.PurgeAfter = Read(PurgeAfter);
    m.EstimateUsage = Read(EstimateUsage);
    m.PingHost = Read(PingHost);
    m.PingmSeconds = Read(PingmSeconds);
    m.PingCountdown = PingCountdownFor(m.PingmSeconds, m.SamplesPerSecond);
    m.PacketSize = Read(PacketSize);
    m.PingSample = AtLeastOneSample(Read(PingSample));
    m.PingTimeout = PingTimeoutWithin(Read(PingTimeout), m.SamplesPerSecond);
    m.PingDisplay = Read(PingDisplay);
    m.PingDisplayGraph = Read(PingDisplayGraph);
    m.PingTranslate = Read(PingTranslate);
    return read;
}

} // namespace Module1
