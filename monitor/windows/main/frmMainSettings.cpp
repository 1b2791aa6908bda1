#include "monitor/windows/main/LoadSettings.h"

#include "monitor/controls/bargraph/Bargraph.h"
#include "monitor/controls/graph/Graph.h"
#include "monitor/core/Module1.h"
#include "monitor/core/SettingsTable.h"
#include "monitor/windows/common/FormPlacement.h"
#include "monitor/windows/floating/frmFloating.h"
#include "monitor/windows/main/frmMain.h"
#include "platform/runtime/Convert.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>

void LoadSettings(frmMain &form)
{
    Module1::Globals &m = form.globals();
    const std::int16_t watched = m.WatchingIP;
    const Module1::SettingsRead read = Module1::ReadSettings(m, int(form.sampler().adaptors().Adaptors.size()));
    form.ApplySettings(read);
    // The previous byte totals are another interface's when the options
    // window previewed one that the stored settings now take back: the next
    // tick starts afresh, as after any change of the watched interface.
    if (m.WatchingIP != watched)
        form.restartRates();
    // The options window previews another interface, or this one by its own
    // rule (a speed of 0 as "0 bps"); with the settings read back the labels
    // show the watched interface as at start-up again.
    form.showWatchedInterface();
}

void frmMain::ApplySettings(const Module1::SettingsRead &read)
{
    const Module1::Globals &m = g_;

    // Display switches.
    if (!m.ShowSystrayBars)
        picNotify1->setPicture(MainWindowIcon()); // the first icon follows its picture
    XPFrame1[7]->setTitle(m.EnablePing ? "Ping" : "Ping Disabled");

    // Number icons: three, one combined, or none. Existing icons stay as they are.
    if (m.ShowSystrayValues && m.ShowSystrayTypeValues != 0) {
        addTrayIcon(Tray4, picNotify4);
        addTrayIcon(Tray3, picNotify3);
        addTrayIcon(Tray2, picNotify2);
    } else if (m.ShowSystrayValues) {
        addTrayIcon(Tray2, picNotify2);
        for (std::unique_ptr<CTray> *tray : {&Tray3, &Tray4}) {
            if (*tray) {
                (*tray)->DeleteIcon();
                tray->reset();
            }
        }
    } else {
        Tray2.reset();
        Tray3.reset();
        Tray4.reset();
    }

    // The floating window: shown with its meters at 0 until the next tick, or unloaded.
    frmFloating *floating = nullptr;
    if (m.ShowFloatingBars) {
        floating = &Floating();
        for (int i = 0; i < 3; ++i)
            floating->Bargraph1(i)->setValue(0);
        showFloating();
        floating->Bargraph1_Change(0);
        setFloatingMenuCaptions("&Hide Floating Bars");
        // A stored opacity that is not a number counts as the default.
        MakeTranslucent(floating, Settings::Read(Settings::FloatingBarsOpacity));
    } else {
        unloadFloating();
        setFloatingMenuCaptions("&Show Floating Bars");
    }

    // Colours and graph series.
    Graph1->setBackColor(m.GraphColor);
    // The number of series changes only when it differs: setting it clears the graph.
    if (read.PingSeriesStored) {
        if (Graph1->Cursors() != 3)
            Graph1->setCursors(3);
        Graph1->setCursorColor(2, m.PingColor);
    } else if (Graph1->Cursors() != 2) {
        Graph1->setCursors(2);
    }
    Graph1->setCursorColor(0, m.DownloadColor);
    Graph1->setCursorColor(1, m.UploadColor);
    const std::int32_t foreColors[3] = {m.DownloadColor, m.UploadColor, m.PingColor};
    for (int i = 0; i < 3; ++i) {
        Bargraph1[i]->setForeColor(foreColors[i]);
        if (floating)
            floating->Bargraph1(i)->setForeColor(foreColors[i]);
    }

    // Scale limits.
    if (read.AutomaticLimitsSwitchedOn) {
        // From the automatic minimum on, the sampling tick raises the maxima.
        Graph1->setMax("0.5");
        Graph1->setMin("0");
        for (Bargraph *meter : Bargraph1) {
            meter->setMax(0);
            meter->setMin(0);
        }
        if (floating) {
            for (int i = 0; i < 3; ++i) {
                floating->Bargraph1(i)->setMax(0);
                floating->Bargraph1(i)->setMin(0);
            }
        }
    } else if (!m.AutomaticLimits) {
        try {
            Graph1->setMax(vb::NumText(m.MaxLimits));
            Graph1->setMin(vb::NumText(m.MinLimits));
        } catch (const std::exception &) {
            // A scale the graph cannot lay out leaves its previous one.
        }
        std::vector<Bargraph *> meters(Bargraph1.begin(), Bargraph1.end());
        if (floating) {
            for (int i = 0; i < 3; ++i)
                meters.push_back(floating->Bargraph1(i));
        }
        for (Bargraph *meter : meters) {
            meter->setMax(vb::ToLong(m.MaxLimits).value_or(0));
            meter->setMin(vb::ToLong(m.MinLimits).value_or(0));
        }
    }

    // The period.
    Timer1->setInterval(m.SamplesPerSecond);
    alignCloseTimer();

    // The ping series as the stored number asks for it.
    if (m.PingDisplayGraph == 0 && Graph1->Cursors() != 2)
        Graph1->setCursors(2);
    else if (m.PingDisplayGraph != 0 && Graph1->Cursors() != 3)
        Graph1->setCursors(3);
}
