#pragma once

#include "monitor/core/SampleTable.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

// The monitor's module-level state: one global per setting of the settings
// key (filled by ReadSettings), the sample buffers and the process flags.
// Everything is zero, false or empty until the first ReadSettings. The main
// window holds the process's one Globals; a test creates its own.
namespace Module1 {

struct Globals {
    // Settings, in the order ReadSettings reads them (SettingsTable.h).
    bool ShowFloatingBars = false;
    bool ShowSystrayBars = false;
    bool ShowSystrayValues = false;
    bool EnablePing = false;
    bool DisplayBytes = false;
    std::int16_t ShowSystrayTypeValues = 0;
    bool StartInSystray = false;
    std::int16_t WatchingIP = 0;
    std::int32_t DownloadColor = 0;
    std::int32_t UploadColor = 0;
    std::int32_t PingColor = 0;
    std::int32_t GraphColor = 0;
    std::int16_t GraphSample = 0;
    std::int16_t BarSample = 0;
    bool AutomaticLimits = false;
    float MaxLimits = 0;
    float MinLimits = 0;
    std::int16_t GraphDisplay = 0;
    std::int16_t BarDisplay = 0;
    std::int16_t UseCSV = 0;
    std::int32_t SamplesPerSecond = 0; // the sampling period in milliseconds
    QString UpdateSamples;
    std::int16_t PurgeAfter = 0;
    std::int16_t EstimateUsage = 0;
    QString PingHost;
    std::int32_t PingmSeconds = 0;
    std::int16_t PacketSize = 0;
    std::int16_t PingSample = 0;
    std::int32_t PingTimeout = 0;
    std::int16_t PingDisplay = 0;
    std::int16_t PingDisplayGraph = 0;
    std::int16_t PingTranslate = 0;

    // Process state.
    bool DebugMode = false;
    bool AppExiting = false;
    bool OptionsOpen = false;
    std::int16_t DefaultAdaptor = 0;
    std::int32_t PingCountdown = 0;
    std::int32_t LastTickCount = 0;
    std::int16_t TrayRefreshCount = 0;

    // Sample buffers: SaveArray rows 0 (second of the minute), 1 (download),
    // 2 (upload), 3 (ping ms); one column per sample, column 0 unused.
    SampleTable SaveArray;
    std::vector<QDateTime> SaveDateArray;
    std::vector<float> SavePerSecondArray;
};

// What a read of the settings found beyond the values themselves, so that
// the windows can apply them the way the values changed.
struct SettingsRead {
    // AutomaticLimits went from off to on with this read.
    bool AutomaticLimitsSwitchedOn = false;
    // The stored PingDisplayGraph is exactly the number 1 (the graph's ping
    // series is set up, colour included, before the other series).
    bool PingSeriesStored = false;
};

// Reads every value of the settings key that has a global, in the order of
// the settings table, with its default and correction (SettingsTable.h);
// grows the sample buffers to UpdateSamples. AdaptorCount is the number of
// interfaces known, which bounds WatchingIP. No window is touched.
SettingsRead ReadSettings(Globals &m, int AdaptorCount);

} // namespace Module1
