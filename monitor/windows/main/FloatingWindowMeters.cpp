#include "monitor/windows/main/FloatingWindowMeters.h"

#include "monitor/controls/bargraph/Bargraph.h"
#include "monitor/windows/floating/frmFloating.h"

void FloatingWindowMeters::setMeterMax(int Index, std::int32_t Max)
{
    if (Bargraph *meter = window_.Bargraph1(Index))
        meter->setMax(Max);
}

void FloatingWindowMeters::setMeterValue(int Index, std::int32_t Value)
{
    // Every value set reshapes the window through the meter's change event.
    if (Bargraph *meter = window_.Bargraph1(Index))
        meter->setValue(Value);
}
