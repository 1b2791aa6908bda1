#pragma once

#include <cstdint>

// What the sampling tick writes into windows other than the main window. A
// window that shows these registers itself with frmMain while it is loaded
// and unregisters (nullptr) when it unloads; the tick never includes it.

// The floating window's three meters (0 download, 1 upload, 2 ping): the tick
// raises their maximum and sets their value while ShowFloatingBars is on.
class FloatingMeters {
public:
    virtual ~FloatingMeters() = default;
    virtual void setMeterMax(int Index, std::int32_t Max) = 0;
    virtual void setMeterValue(int Index, std::int32_t Value) = 0;
};

// The options window's read-outs of the tick while OptionsOpen is set: the
// tick's own processing time in ms and the period after it was lengthened.
// The window shows them only while it is visible.
class TickReadout {
public:
    virtual ~TickReadout() = default;
    virtual void showProcessingTime(double Milliseconds) = 0;
    virtual void showPeriod(std::int32_t SamplesPerSecond) = 0;
};
