#pragma once

#include <cstdint>

// Where the main window shows a tick's result outside itself. A window that
// shows part of it registers itself with frmMain while it is loaded and
// unregisters (nullptr) when it unloads; the main window never includes it.

// The floating window's three meters (0 download, 1 upload, 2 ping): each
// tick's result raises their maximum and sets their value while
// ShowFloatingBars is on.
class FloatingMeters {
public:
    virtual ~FloatingMeters() = default;
    virtual void setMeterMax(int Index, std::int32_t Max) = 0;
    virtual void setMeterValue(int Index, std::int32_t Value) = 0;
};

// The options window's read-outs of each tick while OptionsOpen is set: the
// tick's own processing time in ms and the period after it was lengthened.
// The window shows them only while it is visible.
class TickReadout {
public:
    virtual ~TickReadout() = default;
    virtual void showProcessingTime(double Milliseconds) = 0;
    virtual void showPeriod(std::int32_t SamplesPerSecond) = 0;
};
