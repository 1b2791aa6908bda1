#pragma once

#include "monitor/core/SampleTable.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

// The monitor's module-level state: one global per setting of the settings
// key (filled by LoadSettings), the sample buffers and the process flags.
// Everything is zero, false or empty until the first LoadSettings.
namespace Module1 {

struct Globals {
    // Settings, in the order LoadSettings reads them.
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

// The process's globals.
Globals &g();
// Puts every global back to its process-start state (tests).
void reset();

} // namespace Module1
