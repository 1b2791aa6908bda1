// The cost of one graph Add once the ring is full: 3 series, 2 x 100 points,
// every series redrawn with one yield per line. Argument 0: hidden; 1: shown;
// 2: shown and repainted after each Add, as the running program is (the
// scrolling pages are repainted whole, grid lines beneath the drawing).
#include "monitor/controls/graph/Graph.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void fillRing(Graph &graph, int samples)
{
    std::vector<std::int32_t> values(3);
    for (int k = 0; k < samples; ++k) {
        values = {k % 90, (k * 7) % 60, 20 + k % 5};
        graph.Add(values);
    }
}

void BM_GraphAddFullRing(benchmark::State &state)
{
    Graph graph;
    graph.ReadProperties(vb::PropertyBag{{"Cursors", 3}, {"Length", 100}});
    graph.resize(600, 300);
    if (state.range(0))
        graph.show();
    QApplication::processEvents();
    fillRing(graph, 2 * 100 + 37); // wrapped and scrolling
    std::vector<std::int32_t> values(3);
    int k = 0;
    for (auto _ : state) {
        values = {k % 90, (k * 7) % 60, 20 + k % 5};
        benchmark::DoNotOptimize(graph.Add(values));
        if (state.range(0) == 2)
            QApplication::processEvents();
        ++k;
    }
    state.SetLabel(state.range(0) == 2 ? "shown, repainted" : state.range(0) ? "shown" : "hidden");
}
BENCHMARK(BM_GraphAddFullRing)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
