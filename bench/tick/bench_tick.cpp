// The cost of one sampling tick with every display on, as the running program
// pays it: labels, statistics over a long window, the live graph on a shown
// window, the meters, the three-bar icon and three number icons painted by the
// real tray painter (shown in the notification area when the desktop has one),
// a ping (answered at once by a stand-in), and the window's repaint after the tick.
// Argument 0 without the floating bars window, 1 with it shown.
#include "common/FullRegistry.h"
#include "monitor/core/Module1.h"
#include "monitor/core/Ping.h"
#include "monitor/core/zAdaptors.h"
#include "monitor/windows/main/LoadSettings.h"
#include "monitor/windows/main/frmMain.h"
#include "platform/icmp/EchoTransport.h"
#include "platform/icmp/StandInEcho.h"
#include "platform/iphlp/StandInInterfaceSource.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Runtime.h"
#include "platform/shell/NotifyArea.h"
#include "platform/shell/NotifyAreaStandIn.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_SamplingTick(benchmark::State &state)
{
    auto network = std::make_shared<iphlp::StandInInterfaceSource>();
    for (DWORD i = 0; i < 4; ++i) {
        network->interfaceRows.push_back(
            iphlp::StandInInterfaceSource::makeInterface(10 + i, 6, "eth" + std::to_string(i)));
        const std::string address = "10.0.0." + std::to_string(i + 1);
        network->addressRows.push_back(iphlp::StandInInterfaceSource::makeAddress(10 + i, address.c_str()));
    }
    network->bestIndex = 10;
    iphlp::InterfaceSource::setInstance(network);
    icmp::EchoTransport::setInstance(std::make_shared<icmp::StandInEcho>());
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        NotifyArea::setInstance(std::make_shared<NotifyAreaStandIn>(true));

    const QString key = SettingsKey();
    for (const auto &[name, value] : {std::pair{"WatchingIP", " 0"},
                                      {"ShowSystrayValues", "True"},
                                      {"ShowSystrayBars", "True"},
                                      {"EnablePing", "True"},
                                      {"PingHost", "127.0.0.1"},
                                      {"PingDisplayGraph", "1"},
                                      {"GraphSample", "60"},
                                      {"BarSample", "30"},
                                      {"GraphDisplay", " 1"},
                                      {"UpdateSamples", "100000"}})
        WriteRegistry(HKEY_CURRENT_USER, key, name, value);
    // Argument 1: the floating bars are shown and follow every tick.
    WriteRegistry(HKEY_CURRENT_USER, key, "ShowFloatingBars", state.range(0) ? "True" : "False");

    DWORD counter0 = 0;
    std::uint32_t now0 = 1000000;
    Module1::Globals m;
    frmMain form(m);
    m.SaveArray.redim(4, 2, false);
    m.SaveDateArray.assign(2, {});
    m.SavePerSecondArray.assign(2, 0);
    form.sampler().adaptors().UpdateAdaptors(true);
    form.createTray(1);
    LoadSettings(form);
    // The live view on a shown window, its scale from the stored limits.
    form.setOptionsLimitFields({});
    form.mnuShowCurrent_Click();
    QCoreApplication::processEvents();

    for (int i = 0; i < 600; ++i) { // a graph page full of points, as after the first minutes
        counter0 += 150000;
        network->interfaceRows[0].dwInOctets = counter0;
        now0 += 2000;
        vb::setTickSource([&now0] { return now0; });
        form.Timer1_Timer();
    }
    std::uint32_t now = now0;
    vb::setTickSource([&now] { return now; });
    DWORD counter = counter0;
    for (auto _ : state) {
        counter += 150000 + (counter % 7) * 20000;
        network->interfaceRows[0].dwInOctets = counter;
        network->interfaceRows[0].dwOutOctets = counter / 3;
        now += 2000;
        form.Timer1_Timer();
        QCoreApplication::processEvents();          // the repaint the tick asked for
        if (form.sampler().sampleCount() > 30000) { // the buffer is written outside the measured time
            state.PauseTiming();
            form.sampler().Flush();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_SamplingTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
