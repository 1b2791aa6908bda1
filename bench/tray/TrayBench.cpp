#include "monitor/windows/main/PictureBox.h"
#include "monitor/windows/main/TrayIconPainter.h"

#include <benchmark/benchmark.h>

#include <array>

// One tick paints the bar icon and up to three number icons; each paint
// writes Temp.ico, gives the picture to its box when it changed and lets
// pending messages run.

namespace {

QString numberText(int value) { return QString::number(value).rightJustified(3, ' '); }

// The characters a number icon draws are rasterised once per painter: the
// first paints are left out of the measured loop.
void warmUp(TrayIconPainter &painter, PictureBox &box)
{
    for (int value = 0; value < 10; ++value)
        painter.MakeNumberIcon(numberText(value), 0x0000FF, 0x0000FF, 0x0000FF, box);
}

void BM_MakeIcon(benchmark::State &state)
{
    TrayIconPainter painter;
    PictureBox picNotify1;
    painter.MakeIcon(0x0000FF, 0x00FF00, 0xFF0000, 1, 1, 1, picNotify1);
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
    warmUp(painter, picNotify2);
    int value = 0;
    for (auto _ : state) {
        painter.MakeNumberIcon(numberText(value), 0x0000FF, 0x0000FF, 0x0000FF, picNotify2);
        value = (value + 37) % 1000;
    }
}
BENCHMARK(BM_MakeNumberIcon);

// The same picture again: the box keeps the picture it has, so this is the
// cost of building and writing the file alone.
void BM_MakeNumberIconUnchanged(benchmark::State &state)
{
    TrayIconPainter painter;
    PictureBox picNotify2;
    warmUp(painter, picNotify2);
    for (auto _ : state)
        painter.MakeNumberIcon(numberText(128), 0x0000FF, 0x0000FF, 0x0000FF, picNotify2);
}
BENCHMARK(BM_MakeNumberIconUnchanged);

// A tick with every icon on: the bars, then ping, upload and download.
void BM_TrayTick(benchmark::State &state)
{
    TrayIconPainter painter;
    PictureBox picNotify1;
    std::array<PictureBox, 3> numbers;
    for (PictureBox &box : numbers)
        warmUp(painter, box);
    const std::array<std::int32_t, 3> colors = {0x00FFFF, 0xFF00FF, 0x0000FF};
    int value = 0;
    for (auto _ : state) {
        const auto h = static_cast<std::int16_t>(value % 17);
        painter.MakeIcon(0x0000FF, 0x00FF00, 0xFF0000, h, static_cast<std::int16_t>(16 - h), 8, picNotify1);
        for (std::size_t i = 0; i < numbers.size(); ++i)
            painter.MakeNumberIcon(numberText((value * int(i + 3)) % 1000), colors[i], colors[i], colors[i],
                                   numbers[i]);
        value = (value + 37) % 1000;
    }
}
BENCHMARK(BM_TrayTick);

} // namespace
