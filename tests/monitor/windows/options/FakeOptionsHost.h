/*
 * Gives the options window a host whose controls are real Graph, Bargraph and QLabel widgets, so a
 * test can read back what the window set on them. Each call that is not a control appends a line
 * to calls or keeps its argument in a field; onLoadSettings, onFlush and onShowCurrent let a test
 * act at the moment of the call. floatingShown, flipped by showFloating and unloadFloating,
 * decides whether floatingBargraph1 hands out meters.
 */
#pragma once

#include "monitor/controls/bargraph/Bargraph.h"
#include "monitor/controls/graph/Graph.h"
#include "monitor/core/Module1.h"
#include "monitor/windows/options/OptionsHost.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

// The rest of the monitor as the options window sees it: real main-window
// controls on a hidden widget, a floating window that is only a flag and three
// meters, and a record of every call that is not a control.
class FakeOptionsHost final : public OptionsHost {
public:
    // Every widget is parented to main or floatingWindow, which delete it when the host is
    // destroyed; the pointer members do not own them. The graph starts at 664 by 209 with two
    // cursors.
    explicit FakeOptionsHost(Module1::Globals &globals) : m(globals)
    {
        graph = new Graph(&main);
        graph->setGeometry(0, 0, 664, 209);
        graph->setCursors(2);
        for (auto &meter : meters)
            meter = new Bargraph(&main);
        for (auto &meter : floatingMeters)
            meter = new Bargraph(&floatingWindow);
        for (int i = 0; i < 5; ++i) {
            dn[std::size_t(i)] = new QLabel(&main);
            up[std::size_t(i)] = new QLabel(&main);
        }
        for (QLabel **l : {&adaptorType, &speed})
            *l = new QLabel(&main);
    }

    Graph *Graph1() override { return graph; }
    // at() throws std::out_of_range for an Index outside 0 to 2.
    Bargraph *Bargraph1(int Index) override { return meters.at(std::size_t(Index)); }
    std::array<QLabel *, 5> lblDnName() override { return dn; }
    std::array<QLabel *, 5> lblUpName() override { return up; }
    QLabel *lblAdaptorType() override { return adaptorType; }
    QLabel *lblSpeedConnection() override { return speed; }
    void restartRates() override { calls << "restartRates"; }
    void setPingFrameCaption(const QString &caption) override { pingFrameCaption = caption; }
    void setFloatingMenuCaptions(const QString &caption) override { floatingCaption = caption; }
    void setSamplingInterval(std::int32_t milliseconds) override
    {
        interval = milliseconds;
        calls << "setSamplingInterval " + QString::number(milliseconds);
    }
    void showCurrent() override
    {
        calls << "showCurrent";
        if (onShowCurrent)
            onShowCurrent();
    }
    void showFloating() override
    {
        floatingShown = true;
        calls << "showFloating";
    }
    void unloadFloating() override
    {
        floatingShown = false;
        calls << "unloadFloating";
    }
    // Returns nullptr while floatingShown is false, so the window must cope with no floating
    // meters.
    Bargraph *floatingBargraph1(int Index) override
    {
        return floatingShown ? floatingMeters.at(std::size_t(Index)) : nullptr;
    }
    void setFloatingOpacity(std::int16_t alpha) override
    {
        opacity = alpha;
        calls << "setFloatingOpacity " + QString::number(alpha);
    }
    void LoadSettings() override
    {
        calls << "LoadSettings";
        if (onLoadSettings)
            onLoadSettings();
    }
    void flushSamples() override
    {
        calls << "flushSamples";
        if (onFlush)
            onFlush();
    }
    const std::deque<AdaptorInfo> &Adaptors() override { return adaptors; }
    // Hands out the queued pingTimes front first, then 0 once the queue is empty.
    std::int32_t GetPingTime() override
    {
        calls << "GetPingTime";
        if (pingTimes.isEmpty())
            return 0;
        return pingTimes.takeFirst();
    }

    Module1::Globals &m;
    QWidget main;
    QWidget floatingWindow;
    Graph *graph = nullptr;
    std::array<Bargraph *, 3> meters{};
    std::array<Bargraph *, 3> floatingMeters{};
    std::array<QLabel *, 5> dn{};
    std::array<QLabel *, 5> up{};
    QLabel *adaptorType = nullptr;
    QLabel *speed = nullptr;
    QString pingFrameCaption;
    QString floatingCaption;
    // -1 in interval and opacity means the setter was never called.
    std::int32_t interval = -1;
    // Starts true: the floating window counts as shown until unloadFloating runs or a test clears
    // the flag.
    bool floatingShown = true;
    std::int16_t opacity = -1;
    std::deque<AdaptorInfo> adaptors;
    QList<std::int32_t> pingTimes;
    QStringList calls;
    std::function<void()> onLoadSettings;
    std::function<void()> onFlush;
    std::function<void()> onShowCurrent;
};
