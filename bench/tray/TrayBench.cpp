#include "monitor/windows/main/PictureBox.h"
#include "monitor/windows/main/TrayIconPainter.h"
#include "platform/runtime/App.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// One tick paints the bar icon and up to three number icons; each paint
// writes Temp.ico, loads it back and lets pending messages run.

namespace {

void BM_MakeIcon(benchmark::State &state)
{
    TrayIconPainter painter;
    PictureBox picNotify1;
    std::int16_t h = 0;
    for (auto _ : state) {
        painter.MakeIcon(0x0000FF, 0x00FF00, 0xFF0000, h, static_cast<std::int16_t>(16 - h), 8, picNotify1);
        h = static_cast<std::int16_t>((h + 1) % 17);
    }
}
BENCHMARK(BM_MakeIcon);

void BM_MakeNumberIcon(benchmark::State &state)
{
    TrayIconPainter painter;
    PictureBox picNotify2;
    int value = 0;
    for (auto _ : state) {
        painter.MakeNumberIcon(QString::number(value).rightJustified(3, ' '), 0x0000FF, 0x0000FF, 0x0000FF, picNotify2);
        value = (value + 37) % 1000;
    }
}
BENCHMARK(BM_MakeNumberIcon);

} // namespace
