#pragma once

#include "monitor/windows/main/TickTargets.h"
#include "monitor/windows/options/OptionsHost.h"
#include "monitor/windows/options/frmOptions.h"

#include <QPointer>

#include <array>

class frmMain;
class QGroupBox;

namespace vb {
class Timer;
}

// The options window's way into the rest of the monitor, over the main window
// (which owns the model, the floating window and the sampling timer), and the
// tick's read-outs into the options window while that window is shown.
class MainOptionsHost final : public OptionsHost, public TickReadout {
public:
    // The main window's controls that the options window previews its edits on.
    struct Controls {
        Graph *Graph1 = nullptr;
        std::array<Bargraph *, 3> Bargraph1{};
        std::array<QLabel *, 5> lblDnName{};
        std::array<QLabel *, 5> lblUpName{};
        QLabel *lblAdaptorType = nullptr;
        QLabel *lblSpeedConnection = nullptr;
        QGroupBox *pingFrame = nullptr; // XPFrame1(7)
        vb::Timer *Timer1 = nullptr;
    };

    MainOptionsHost(frmMain &main, const Controls &controls) : main_(main), controls_(controls) {}

    // The options window the read-outs go to (nullptr: none).
    void setWindow(frmOptions *window) { window_ = window; }

    Graph *Graph1() override;
    Bargraph *Bargraph1(int Index) override;
    std::array<QLabel *, 5> lblDnName() override;
    std::array<QLabel *, 5> lblUpName() override;
    QLabel *lblAdaptorType() override;
    QLabel *lblSpeedConnection() override;
    void restartRates() override;
    void setPingFrameCaption(const QString &caption) override;
    void setFloatingMenuCaptions(const QString &caption) override;
    void setSamplingInterval(std::int32_t milliseconds) override;
    void showCurrent() override;
    void showFloating() override;
    void unloadFloating() override;
    Bargraph *floatingBargraph1(int Index) override;
    void setFloatingOpacity(std::int16_t alpha) override;
    void LoadSettings() override;
    void flushSamples() override;
    const std::deque<AdaptorInfo> &Adaptors() override;
    std::int32_t GetPingTime() override;

    void showProcessingTime(double Milliseconds) override;
    void showPeriod(std::int32_t SamplesPerSecond) override;

private:
    frmMain &main_;
    Controls controls_;
    QPointer<frmOptions> window_;
};
