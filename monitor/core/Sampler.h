#pragma once

#include "monitor/core/HistoryStore.h"
#include "monitor/core/Module1.h"
#include "monitor/core/Ping.h"
#include "monitor/core/SampleTable.h"
#include "monitor/core/zAdaptors.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// What one sampling tick measured and worked out, filled step by step: a
// view that is shown the result at a stage sees every field of that stage
// and of the stages before it.
struct TickResult {
    enum class End {
        Done,        // every step ran
        NoTime,      // no time passed since the previous tick: nothing was recorded
        NoInterface, // WatchingIP names no interface: nothing was recorded
        Stopped,     // an exit or a close ran during a yield: the tick left the windows alone
        OutOfRange,  // a column beyond the buffer (the buffer was full): the buffered samples were written
        Failed,      // any other failure (a meter maximum of 0, say): the next tick starts afresh
    };
    End end = End::Done;

    // The sample's column (SampleCount after it was taken) and the watched
    // interface's error counters.
    std::int32_t SampleCount = 0;
    std::int32_t InErrors = 0;
    std::int32_t OutErrors = 0;
    // The unit letter of the rates, as DisplayBytes was when the tick chose
    // it: "B" (kilobytes per second) or "b" (kilobits per second).
    QString letter;
    // The watched interface's byte totals: the previous totals of the next tick.
    double received = 0;
    double sent = 0;
    // The rates in the unit's kilos per second, to one decimal; 0 on a tick
    // without a previous total (the baseline).
    double download = 0;
    double upload = 0;
    // Ticks that held a failed ping so far, and the round trip of the last probe.
    std::int64_t invalidPings = 0;
    std::int32_t LastPing = 0;
    // The meters' values: 0 download, 1 upload, 2 ping (0 with ping off).
    std::array<std::int32_t, 3> MeterValue{};
    // Over GraphSample samples; the ping average only with ping on, else 0.
    std::int32_t averageDl = 0;
    std::int32_t averageUl = 0;
    std::int32_t peakDl = 0;
    std::int32_t peakUl = 0;
    std::int32_t averagePing = 0;
    // The live graph's point (live view only): 0 download, 1 upload, 2 ping.
    std::array<std::int32_t, 3> LiveGraphValues{};
    // The tick's own duration in ms, and the period when the tick lengthened it.
    double processingTime = 0;
    std::optional<std::int32_t> lengthenedPeriod;
    // Whether the buffered samples were handed to the store, and whether the
    // store still holds samples it could not write afterwards.
    bool flushed = false;
    bool pending = false;
};

// The points of a tick at which a view is shown the result so far, in the
// order the tick reaches them. The tick lets pending messages run (the
// runtime's DoEvents) twice after Sampled and once more right before Rates,
// and ends there when the view says it may not go on.
enum class TickStage {
    Sampled,        // the sample's column and the error counters
    PingFailed,     // one more tick holding a failed ping
    Rates,          // the current rates
    Statistics,     // averages, peaks and the last ping
    Graph,          // the live graph's point (live view only); the view may yield while it draws
    Meters,         // the meters' values
    Totals,         // the byte totals, kept for the next tick
    Tray,           // the tray icons; the view may yield while it paints them
    ProcessingTime, // the tick's own duration
    Period,         // the period, lengthened after too many overruns
};

// What the tick needs of the window that shows it.
class SamplerView {
public:
    virtual ~SamplerView() = default;
    // Shows the result as far as stage. A view that throws ends the tick as a
    // failing step does (std::out_of_range writes the buffer to the store).
    virtual void showTick(TickStage stage, const TickResult &result) = 0;
    // False once an exit or a close has run (during a yield): the rest of
    // the tick would act on windows already gone.
    virtual bool tickMayGoOn() const = 0;
    // The live graph is shown, so the tick forms its point.
    virtual bool liveView() const = 0;
};

// The monitor's sampling: the interface table, the ping probe and the history
// store over the Globals given (settings and sample buffers), and the state
// one tick hands to the next. Each tick reads the watched interface's
// counters, turns the byte differences into rates, pings on its schedule,
// buffers the sample, forms the statistics, and hands the buffer to the store
// when it is full; a SamplerView shows the result at each stage.
class Sampler final {
public:
    // globals and the history's database engine outlive the sampler.
    Sampler(Module1::Globals &globals, jet::Engine &engine) : g_(globals), store_(globals, engine) {}

    zAdaptors::AdaptorTable &adaptors() { return adaptors_; }
    Ping::Pinger &pinger() { return ping_; }
    HistoryStore::Store &store() { return store_; }

    // One tick (the sampling timer's handler). Every failure ends it quietly;
    // one beyond the buffer writes the buffered samples first.
    TickResult Tick(SamplerView &view);

    // Writes the buffered samples to the store; SampleCount becomes 0.
    void Flush();

    // Samples in the buffers not yet written to the store (columns 1 to it).
    std::int32_t sampleCount() const { return SampleCount; }
    // The byte totals of the last tick that got that far; 0 before the first
    // and after restartRates (the next tick is then a baseline).
    double previousReceived() const { return previousReceived_; }
    double previousSent() const { return previousSent_; }
    // Ticks that held a failed ping.
    std::int64_t invalidPings() const { return invalidPings_; }
    // The next tick takes the watched interface's totals afresh and shows
    // rates of 0: another interface's totals are no baseline.
    void restartRates();

    // The live graph's points, as its page shows them.
    static constexpr std::int32_t LiveGraphPoints = 100;
    // The columns of GraphArray that the live graph shows again.
    struct LiveGraphPage {
        std::int32_t first = 0;
        std::int32_t last = 0;
    };
    // Rebuilds the live graph from the buffers: GraphArray gets the statistic
    // SaveGraphDisplay over SaveGraphSample samples (lowered when longer than
    // the buffer) of every buffered sample, and the page is the one the tick
    // is filling, from the last full hundred below SampleCount.
    LiveGraphPage RebuildLiveGraph(SampleTable &GraphArray, std::int16_t SaveGraphDisplay,
                                   std::int16_t &SaveGraphSample) const;

private:
    void tick(SamplerView &view, TickResult &result);
    // Lets pending messages run; false when the tick must end.
    static bool yield(const SamplerView &view);

    Module1::Globals &g_;
    zAdaptors::AdaptorTable adaptors_;
    Ping::Pinger ping_{g_};
    HistoryStore::Store store_;

    std::int32_t SampleCount = 0;
    // The tick count at which the previous totals were taken; empty before the first.
    std::optional<std::int32_t> PreviousTickCount;
    double previousReceived_ = 0;
    double previousSent_ = 0;
    std::int64_t invalidPings_ = 0;
    std::int32_t CurrentPing = 0;
    // Its ping element stays as it was while the graph shows no ping series.
    std::array<std::int32_t, 3> LiveGraphValues{};
    std::int32_t OverrunTicks = 0;
    std::int32_t GoodTicks = 0;
};
