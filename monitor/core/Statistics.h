#pragma once

#include "monitor/core/Module1.h"
#include "monitor/core/SampleTable.h"

#include <cstdint>

// The statistic the monitor shows for one series of samples.
namespace Statistics {

// Statistic codes (GraphDisplay, BarDisplay, PingDisplay, SaveGraphDisplay).
enum : std::int16_t { Peak = 0, Average = 1, Lull = 2, RealTime = 3 };

// The peak, average or minimum of row SaveNumber over the window of the last
// Sample positions up to the newest one, or (code 3) CurrentValue itself. The
// newest position is SampleCount for the live buffer and lngCurrentLocation
// when bSavedData is set. Sample is lowered to the table's last column when it
// is longer. With the settings' PingTranslate on, row 3 is shown as the echo payload's
// throughput instead of a round-trip time.
//
// Positions before the first sample (the window reaching below column 1)
// continue with the newest columns of the table, which hold the previous fill
// of the live buffer (in the read-back table, cells not yet filled: 0).
//
// Throws std::overflow_error for a 32-bit overflow of the average's sum or of
// the window start, a 16-bit overflow of 2 x PacketSize when translating, and
// the average of an empty window (Sample 0); std::out_of_range for a row or
// column outside the table.
std::int32_t GetAvg(const Module1::Globals &m, std::int16_t Selection, double CurrentValue,
                    const SampleTable &tmpSaveArray, std::int16_t SaveNumber, std::int16_t &Sample,
                    std::int32_t SampleCount, bool bSavedData = false, std::int32_t lngCurrentLocation = 0);

} // namespace Statistics
