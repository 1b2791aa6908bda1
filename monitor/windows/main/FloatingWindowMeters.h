#pragma once

#include "monitor/windows/main/TickTargets.h"

class frmFloating;

// The sampling tick's view of the floating window's meters. frmMain registers
// it while the window is loaded: reaching a meter of an unloaded window would
// load it again.
class FloatingWindowMeters final : public FloatingMeters {
public:
    explicit FloatingWindowMeters(frmFloating &window) : window_(window) {}
    void setMeterMax(int Index, std::int32_t Max) override;
    void setMeterValue(int Index, std::int32_t Value) override;

private:
    frmFloating &window_;
};
