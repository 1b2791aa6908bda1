/*
 * Gives the options window what it needs from the main window, its controls and its sampler,
 * mostly by forwarding one call each. Members that touch the floating window first check that it
 * exists and is loaded, because reaching an unloaded window's meter would load it again.
 * Processing time and sampling period reach the options window only while it exists and is
 * visible.
 */
#include "monitor/windows/main/MainOptionsHost.h"

#include "monitor/windows/common/FormPlacement.h"
#include "monitor/windows/floating/frmFloating.h"
#include "monitor/windows/main/LoadSettings.h"
#include "monitor/windows/main/frmMain.h"
#include "monitor/windows/options/frmOptions.h"
#include "platform/runtime/Timer.h"

#include <QGroupBox>

#include <cmath>

Graph *MainOptionsHost::Graph1() { return controls_.Graph1; }

Bargraph *MainOptionsHost::Bargraph1(int Index)
{
    // Any index outside 0 to 2, such as 3 or -1, gives nullptr.
    return Index >= 0 && Index < 3 ? controls_.Bargraph1[std::size_t(Index)] : nullptr;
}

std::array<QLabel *, 5> MainOptionsHost::lblDnName() { return controls_.lblDnName; }
std::array<QLabel *, 5> MainOptionsHost::lblUpName() { return controls_.lblUpName; }
QLabel *MainOptionsHost::lblAdaptorType() { return controls_.lblAdaptorType; }
QLabel *MainOptionsHost::lblSpeedConnection() { return controls_.lblSpeedConnection; }

void MainOptionsHost::restartRates() { main_.restartRates(); }

void MainOptionsHost::setPingFrameCaption(const QString &caption) { controls_.pingFrame->setTitle(caption); }

void MainOptionsHost::setFloatingMenuCaptions(const QString &caption) { main_.setFloatingMenuCaptions(caption); }

void MainOptionsHost::setSamplingInterval(std::int32_t milliseconds) { controls_.Timer1->setInterval(milliseconds); }

void MainOptionsHost::showCurrent() { main_.mnuShowCurrent_Click(); }

void MainOptionsHost::showFloating() { main_.showFloating(); }

void MainOptionsHost::unloadFloating() { main_.unloadFloating(); }

Bargraph *MainOptionsHost::floatingBargraph1(int Index)
{
    frmFloating *floating = main_.floatingWindow();
    // An unloaded window gives nullptr rather than being loaded by the meter lookup.
    return floating && floating->Loaded() ? floating->Bargraph1(Index) : nullptr;
}

void MainOptionsHost::setFloatingOpacity(std::int16_t alpha)
{
    if (frmFloating *floating = main_.floatingWindow(); floating && floating->Loaded())
        MakeTranslucent(floating, alpha);
}

// The global qualifier calls the free function; unqualified, the call would resolve to this member
// and recurse.
void MainOptionsHost::LoadSettings() { ::LoadSettings(main_); }

void MainOptionsHost::flushSamples() { main_.sampler().Flush(); }

// The reference points into the sampler's own adaptor list, so it follows later changes to that
// list.
const std::deque<AdaptorInfo> &MainOptionsHost::Adaptors() { return main_.sampler().adaptors().Adaptors; }

std::int32_t MainOptionsHost::GetPingTime() { return main_.sampler().pinger().GetPingTime(); }

void MainOptionsHost::showProcessingTime(double Milliseconds)
{
    // The milliseconds are rounded half away from zero, so 2.5 shows as 3.
    if (window_ && window_->isVisible())
        window_->ShowProcessingTime(std::int32_t(std::lround(Milliseconds)));
}

void MainOptionsHost::showPeriod(std::int32_t SamplesPerSecond)
{
    if (window_ && window_->isVisible())
        window_->ShowSamplingPeriod(SamplesPerSecond);
}
