// The cost of one meter update of a sample: the three values set on the main
// window's meters alone, and the same with the floating bars shown, where
// every value set also rebuilds the floating window's region from its six
// controls (three per sample).
#include "monitor/controls/bargraph/Bargraph.h"
#include "monitor/core/Module1.h"
#include "monitor/windows/floating/frmFloating.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace {

// Three meters as the main window has them.
struct MainMeters {
    MainMeters()
    {
        host.resize(600, 200);
        for (int i = 0; i < 3; ++i) {
            meters[std::size_t(i)] = new Bargraph(&host);
            meters[std::size_t(i)]->UserControl_ReadProperties(
                vb::PropertyBag{{"Bars", 30}, {"BorderStyle", 0}, {"ForeBorderStyle", 0}, {"RightToLeft", true}});
            meters[std::size_t(i)]->Move(120 + 1500 * i, 240, 300, 1800);
            meters[std::size_t(i)]->setMax(100);
        }
        host.show();
    }
    QWidget host;
    std::array<Bargraph *, 3> meters{};
};

std::int32_t valueOf(int sample, int meter) { return (sample * 37 + meter * 29) % 120; }

void BM_MainMetersOnly(benchmark::State &state)
{
    MainMeters main;
    QApplication::processEvents();
    int sample = 0;
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i)
            main.meters[std::size_t(i)]->setValue(valueOf(sample, i));
        ++sample;
    }
}
BENCHMARK(BM_MainMetersOnly)->Unit(benchmark::kMicrosecond);

void BM_MainMetersAndFloatingBars(benchmark::State &state)
{
    MainMeters main;
    Module1::Globals globals;
    globals.DownloadColor = 0xFF0000;
    globals.UploadColor = 0x00FF00;
    globals.PingColor = 0xFF00FF;
    frmFloating floating(globals, [] { return frmFloating::MainFormState{6000, {100, 100, 100}, {0, 0, 0}}; });
    floating.Show();
    QApplication::processEvents();
    int sample = 0;
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            const std::int32_t v = valueOf(sample, i);
            main.meters[std::size_t(i)]->setValue(v);
            floating.Bargraph1(i)->setValue(v);
        }
        ++sample;
    }
    floating.Unload();
}
BENCHMARK(BM_MainMetersAndFloatingBars)->Unit(benchmark::kMicrosecond);

} // namespace
