#pragma once

#include "monitor/core/zAdaptors.h"

#include <QString>

#include <array>
#include <cstdint>
#include <deque>

class Bargraph;
class Graph;
class QLabel;

// What the options window needs of the rest of the monitor: the main window's
// controls that its previews set, the floating meters window, the sampling
// timer, the sample buffer's flush, the settings loader and the ping probe.
// The windows layer implements it; the options window includes no other window.
class OptionsHost {
public:
    virtual ~OptionsHost() = default;

    // The main window's graph and its meters (0 download, 1 upload, 2 ping).
    virtual Graph *Graph1() = 0;
    virtual Bargraph *Bargraph1(int Index) = 0;
    // The main window's scale labels beside the download and upload meters, 0 at the top.
    virtual std::array<QLabel *, 5> lblDnName() = 0;
    virtual std::array<QLabel *, 5> lblUpName() = 0;
    // The main window's interface information.
    virtual QLabel *lblAdaptorType() = 0;
    virtual QLabel *lblSpeedConnection() = 0;
    // The next tick starts its rates afresh (the byte totals it kept show
    // "0"): another interface is watched.
    virtual void restartRates() = 0;
    // The caption of the main window's ping frame ("Ping" or "Ping Disabled").
    virtual void setPingFrameCaption(const QString &caption) = 0;
    // The captions of Tools > Show/Hide Floating Bars and of its tray-menu twin.
    virtual void setFloatingMenuCaptions(const QString &caption) = 0;
    // The period of the sampling timer, in milliseconds.
    virtual void setSamplingInterval(std::int32_t milliseconds) = 0;
    // Switches the main window to its live view (Graph > Show Current).
    virtual void showCurrent() = 0;

    // The floating meters window: shown (created when needed, not modal), or
    // unloaded; its meter Index while it is loaded, else nullptr; its opacity (0 to 255).
    virtual void showFloating() = 0;
    virtual void unloadFloating() = 0;
    virtual Bargraph *floatingBargraph1(int Index) = 0;
    virtual void setFloatingOpacity(std::int16_t alpha) = 0;

    // Reads the settings key into the settings and applies it to the windows.
    virtual void LoadSettings() = 0;
    // Writes the samples buffered so far to the history store; afterwards the
    // count of buffered samples is 0.
    virtual void flushSamples() = 0;

    // The interface table (records are only appended).
    virtual const std::deque<AdaptorInfo> &Adaptors() = 0;
    // One ICMP probe of the ping host in force: the round trip in ms, 0 for no reply.
    virtual std::int32_t GetPingTime() = 0;
};
