// The sampling tick as the model works it out: rates, statistics, the ping's
// bookkeeping, the buffer and its flushes, and the order in which a view is
// shown the result between the tick's yields. What the main window makes of
// the result is tested with the window.
#include "monitor/core/Sampler.h"
#include "common/FullRegistry.h"
#include "monitor/core/HistoryStore.h"
#include "monitor/core/Module1.h"
#include "platform/files/Paths.h"
#include "platform/jet/Engine.h"
#include "platform/runtime/Runtime.h"
#include "tests/monitor/core/sampler/FakeNetwork.h"
#include "tests/monitor/core/store/StoredRows.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const char *stageName(TickStage stage)
{
    switch (stage) {
    case TickStage::Sampled:
        return "Sampled";
    case TickStage::PingFailed:
        return "PingFailed";
    case TickStage::Rates:
        return "Rates";
    case TickStage::Statistics:
        return "Statistics";
    case TickStage::Graph:
        return "Graph";
    case TickStage::Meters:
        return "Meters";
    case TickStage::Totals:
        return "Totals";
    case TickStage::Tray:
        return "Tray";
    case TickStage::ProcessingTime:
        return "ProcessingTime";
    case TickStage::Period:
        return "Period";
    }
    return "?";
}

// A view that records what it is shown and when it is asked whether the tick may go on.
class RecordingView final : public SamplerView {
public:
    void showTick(TickStage stage, const TickResult &result) override
    {
        log.push_back(stageName(stage));
        if (onStage)
            onStage(stage, result);
    }
    bool tickMayGoOn() const override
    {
        log.push_back("mayGoOn");
        return mayGoOn ? mayGoOn() : true;
    }
    bool liveView() const override { return live; }

    mutable std::vector<std::string> log;
    std::function<bool()> mayGoOn;
    std::function<void(TickStage, const TickResult &)> onStage;
    bool live = false;
};

// 256 KiB a second: 2048 Kbps.
constexpr DWORD PerSecond = 262144;

// The sampler over settings read from the key, a fake clock (each reading
// advances it by `processing` ms) and a fake network watched on row 0.
class SamplerTick : public ::testing::Test {
protected:
    void SetUp() override
    {
        vb::setTickSource([this] {
            const std::uint32_t value = now;
            now += processing;
            return value;
        });
        store("WatchingIP", " 0");
    }
    void store(const QString &name, const QString &value)
    {
        WriteRegistry(HKEY_CURRENT_USER, SettingsKey(), name, value);
    }
    // The settings as start-up leaves them: two columns, then the loader's.
    void load()
    {
        m.SaveArray.redim(4, 2, false);
        m.SaveDateArray.assign(2, {});
        m.SavePerSecondArray.assign(2, 0);
        sampler.adaptors().UpdateAdaptors(true);
        Module1::ReadSettings(m, int(sampler.adaptors().Adaptors.size()));
    }
    // Buffers of columns 0 to last.
    void buffers(int last)
    {
        m.SaveArray.redim(4, last + 1, false);
        m.SaveDateArray.assign(std::size_t(last + 1), {});
        m.SavePerSecondArray.assign(std::size_t(last + 1), 0);
    }
    // One tick at the given clock time, with the interface's counters.
    TickResult tickAt(std::uint32_t at, DWORD in, DWORD out)
    {
        network.setCounters(0, in, out);
        now = at;
        return sampler.Tick(view);
    }

    FakeNetwork network{2, 0};
    std::uint32_t now = 100000;
    std::uint32_t processing = 5;
    Module1::Globals m;
    Sampler sampler{m, jet::Engine::instance()};
    RecordingView view;
};

using storetests::storedDowns;
using storetests::storedRows;

} // namespace

TEST_F(SamplerTick, RatesFromTheCounterDifferenceAndTheRealInterval)
{
    load();
    TickResult r = tickAt(100000, 5000, 7000);
    EXPECT_EQ(TickResult::End::Done, r.end);
    EXPECT_EQ(0, r.download); // the baseline
    EXPECT_EQ(0, m.SaveArray.at(1, 1));
    EXPECT_EQ("b", r.letter);
    r = tickAt(102000, 5000 + 262144, 7000 + 131072);
    EXPECT_EQ(1024, r.download);
    EXPECT_EQ(512, r.upload);
    EXPECT_EQ(1024, m.SaveArray.at(1, 2));
    EXPECT_EQ(512, m.SaveArray.at(2, 2));
    EXPECT_FLOAT_EQ(0.5f, m.SavePerSecondArray[2]);
    r = tickAt(103000, 5000 + 2 * 262144, 7000 + 131072); // 1000 ms later: f = 1
    EXPECT_EQ(2048, r.download);
    EXPECT_EQ(0, r.upload);
    EXPECT_FLOAT_EQ(1.0f, m.SavePerSecondArray[3]);
    EXPECT_EQ(3, r.SampleCount);
    EXPECT_EQ(3, sampler.sampleCount());
    EXPECT_EQ(2048, r.peakDl);
    EXPECT_EQ(5000 + 2 * 262144, sampler.previousReceived());
    EXPECT_EQ(7000 + 131072, sampler.previousSent());
}

TEST_F(SamplerTick, BytesModeAndACounterThatWrapped)
{
    store("DisplayBytes", "True");
    load();
    tickAt(100000, 4294967296u - 131072, 10);
    const TickResult r = tickAt(102000, 131072, 10); // wrapped past 2^32: 262144 bytes moved
    EXPECT_EQ("B", r.letter);
    EXPECT_EQ(128, r.download);
    EXPECT_EQ(0, r.upload);
    EXPECT_EQ(128, m.SaveArray.at(1, 2));
}

TEST_F(SamplerTick, TheFactorSurvivesTheSystemTickCountWrapping)
{
    load();
    processing = 0;
    tickAt(4294966296u, 1000, 1000);                        // 1000 ms before the 32-bit tick count wraps
    const TickResult r = tickAt(1000, 1000 + 262144, 1000); // 2000 ms later
    EXPECT_FLOAT_EQ(0.5f, m.SavePerSecondArray[2]);
    EXPECT_EQ(1024, r.download);
}

TEST_F(SamplerTick, ATickAtTheSameMillisecondRecordsNothing)
{
    load();
    processing = 0;
    tickAt(100000, 1, 1);
    const TickResult r = tickAt(100000, 2, 2); // the clock has not moved since the previous tick began
    EXPECT_EQ(TickResult::End::NoTime, r.end);
    EXPECT_EQ(1, sampler.sampleCount());
    EXPECT_EQ(1, sampler.previousReceived()) << "the first tick's totals";
}

TEST_F(SamplerTick, FailedPingsCountOnEveryTickUntilOneSucceeds)
{
    store("EnablePing", "True");
    store("PingHost", "127.0.0.1");
    load();
    network.echo->mode = icmp::StandInEcho::Mode::Unanswered;
    TickResult r = tickAt(100000, 1000, 1000); // baseline: pings, but does not count
    EXPECT_EQ(0, r.invalidPings);
    tickAt(102000, 2000, 2000);
    r = tickAt(104000, 3000, 3000);
    EXPECT_EQ(2, r.invalidPings);
    EXPECT_EQ(2, sampler.invalidPings());
    EXPECT_EQ(0, r.LastPing);
    EXPECT_EQ(0, m.SaveArray.at(3, 3));
    network.echo->mode = icmp::StandInEcho::Mode::Answered;
    network.echo->roundTripMs = 12;
    r = tickAt(106000, 4000, 4000);
    EXPECT_EQ(2, r.invalidPings);
    EXPECT_EQ(12, r.LastPing);
    EXPECT_EQ(12, r.MeterValue[2]);
    EXPECT_EQ(12, m.SaveArray.at(3, 4));
    EXPECT_EQ(3u, network.echo->requests.size()); // the countdown starts at 1: no probe on the first tick
}

TEST_F(SamplerTick, RestartedRatesMakeTheNextTickABaseline)
{
    store("EnablePing", "True");
    store("PingHost", "127.0.0.1");
    load();
    network.echo->mode = icmp::StandInEcho::Mode::Unanswered;
    tickAt(100000, 1000, 1000);
    tickAt(101000, 1000 + PerSecond, 1000);
    sampler.restartRates();
    EXPECT_EQ(0, sampler.previousReceived());
    EXPECT_EQ(0, sampler.previousSent());
    TickResult r = tickAt(102000, 1000 + 2 * PerSecond, 1000);
    EXPECT_EQ(0, r.download);
    EXPECT_EQ(1, r.invalidPings) << "a baseline tick does not count the failed ping";
    r = tickAt(103000, 1000 + 3 * PerSecond, 1000);
    EXPECT_EQ(2048, r.download);
    EXPECT_EQ(2, r.invalidPings);
}

// More than ten ticks over the period lengthen it to 110 % of the last
// duration; sixty-one ticks within it before the eleventh overrun start both
// counts again.
TEST_F(SamplerTick, ElevenOverrunsLengthenThePeriodSixtyOneGoodTicksForgiveThem)
{
    load();
    std::vector<std::int32_t> periods;
    view.onStage = [&](TickStage stage, const TickResult &r) {
        if (stage == TickStage::Period)
            periods.push_back(r.lengthenedPeriod.value_or(-1));
    };
    std::uint32_t at = 100000;
    const auto ticks = [&](int count, std::uint32_t duration) {
        processing = duration;
        for (int i = 0; i < count; ++i, at += 5000)
            tickAt(at, 1000, 1000);
    };
    ticks(10, 2500);
    ticks(61, 5);
    ticks(1, 2500);
    EXPECT_EQ(2000, m.SamplesPerSecond) << "ten overruns, then the count started again";
    EXPECT_TRUE(periods.empty());
    ticks(10, 2500);
    EXPECT_EQ(2750, m.SamplesPerSecond);
    EXPECT_EQ(std::vector<std::int32_t>{2750}, periods);
    ticks(10, 3000); // over the new period too, but the counts started again
    EXPECT_EQ(2750, m.SamplesPerSecond);
}

TEST_F(SamplerTick, AFullBufferIsWrittenToTheTextStoreOnEveryMultiple)
{
    store("UseCSV", "1");
    store("UpdateSamples", "3");
    load();
    sampler.store().CleanDatabase(); // creates the file with its header
    std::vector<bool> flushed;
    for (int i = 0; i < 7; ++i)
        flushed.push_back(tickAt(100000 + std::uint32_t(i) * 2000, DWORD(1000 + i * 2560), 1000).flushed);
    EXPECT_EQ((std::vector<bool>{false, false, true, false, false, true, false}), flushed);
    EXPECT_EQ(1, sampler.sampleCount());
    QFile file(winpath::toHost(HistoryStore::TextPath()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 8); // the header, six samples and the end of the last line
    EXPECT_TRUE(lines[0].startsWith("#Date and Time, Sample Multiplier, Download, Upload, Ping"));
    EXPECT_TRUE(lines[1].trimmed().endsWith(",0.5,0,0,0")) << lines[1].constData(); // the baseline
    for (int i = 2; i <= 6; ++i)
        EXPECT_TRUE(lines[i].trimmed().endsWith(",0.5,10,0,0")) << lines[i].constData();
}

TEST_F(SamplerTick, ADatabaseLockedByAPeerForTenSecondsLosesNoSampleAndNoRateIsWrong)
{
    store("SamplesPerSecond", "1000");
    store("UpdateSamples", "3");
    load();
    sampler.store().CleanDatabase(); // creates the database
    sqlite3 *peer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(winpath::toHost(HistoryStore::DatabasePath())).constData(), &peer),
              SQLITE_OK);

    int second = 0;
    const auto tickSecond = [&] {
        const TickResult r = tickAt(100000 + std::uint32_t(second) * 1000, DWORD(1000 + second * PerSecond), 1000);
        ++second;
        return r;
    };
    tickSecond();
    tickSecond();
    ASSERT_EQ(sqlite3_exec(peer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    TickResult r;
    for (int i = 0; i < 10; ++i)
        r = tickSecond();
    EXPECT_TRUE(r.flushed);
    EXPECT_TRUE(r.pending);
    EXPECT_TRUE(sampler.store().HasPending());
    ASSERT_EQ(sqlite3_exec(peer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(peer);
    r = tickSecond();
    EXPECT_TRUE(r.flushed);
    EXPECT_FALSE(r.pending) << "written at the first tick after the lock";
    tickSecond();
    sampler.Flush();
    EXPECT_EQ(0, sampler.sampleCount());
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty()) << "a busy database is no failure to report";

    std::vector<std::int32_t> expected(std::size_t(second), 2048);
    expected[0] = 0; // the baseline
    EXPECT_EQ(storedDowns(), expected);
}

// A tick that ends before it measures (the program exiting during a yield,
// then a buffer with no column left) leaves the totals and their time alone,
// so the next rate spans the real interval since they were taken.
TEST_F(SamplerTick, AfterTicksThatEndedEarlyTheRateSpansTheRealInterval)
{
    load();
    buffers(3);
    tickAt(100000, 1000, 1000);
    TickResult r = tickAt(101000, 1000 + PerSecond, 1000);
    EXPECT_EQ(2048, r.download);
    view.mayGoOn = [] { return false; };
    r = tickAt(102000, 1000 + 2 * PerSecond, 1000);
    EXPECT_EQ(TickResult::End::Stopped, r.end);
    EXPECT_EQ(3, sampler.sampleCount()) << "the last column is taken, and nothing flushed it";
    view.mayGoOn = nullptr;
    r = tickAt(103000, 1000 + 3 * PerSecond, 1000);
    EXPECT_EQ(TickResult::End::OutOfRange, r.end);
    EXPECT_TRUE(r.flushed);
    EXPECT_EQ(0, sampler.sampleCount()) << "the full buffer was written";
    EXPECT_EQ(1000 + PerSecond, sampler.previousReceived());
    r = tickAt(104000, 1000 + 4 * PerSecond, 1000); // three seconds of bytes over three seconds
    EXPECT_EQ(TickResult::End::Done, r.end);
    EXPECT_EQ(2048, r.download);
    EXPECT_EQ(2048, m.SaveArray.at(1, sampler.sampleCount()));
    EXPECT_FLOAT_EQ(1.0f / 3, m.SavePerSecondArray[std::size_t(sampler.sampleCount())]);
}

// An exit during a yield writes the buffer, the column of the tick under way
// included: it holds no rate of an earlier fill of the buffer.
TEST_F(SamplerTick, AnExitDuringAYieldStoresNoStaleRates)
{
    store("EnablePing", "True");
    store("PingHost", "127.0.0.1");
    store("UpdateSamples", "2");
    load();
    network.echo->roundTripMs = 12;
    for (int i = 0; i < 4; ++i)
        tickAt(100000 + std::uint32_t(i) * 1000, DWORD(1000 + i * PerSecond), DWORD(1000 + i * PerSecond));
    ASSERT_EQ(0, sampler.sampleCount());
    ASSERT_EQ(2048, m.SaveArray.at(1, 1)) << "column 1 holds the third tick's rate";
    // The exit writes the buffer while the tick yields, and the tick ends.
    view.mayGoOn = [this] {
        sampler.Flush();
        return false;
    };
    const TickResult r = tickAt(104000, 1000 + 4 * PerSecond, 1000 + 4 * PerSecond);
    EXPECT_EQ(TickResult::End::Stopped, r.end);
    const std::vector<jet::BackupRow> rows = storedRows();
    ASSERT_EQ(5u, rows.size());
    EXPECT_EQ(0, rows[4].Down);
    EXPECT_EQ(0, rows[4].Up);
    EXPECT_EQ(0, rows[4].Ping);
    EXPECT_EQ(2048, rows[3].Down);
    EXPECT_EQ(12, rows[3].Ping);
}

TEST_F(SamplerTick, StatisticsWindowsOfNoSamplesStillStoreTheRealRates)
{
    store("GraphSample", "0");
    store("BarSample", "0");
    store("BarDisplay", "1");
    store("PingSample", "0");
    store("PingDisplay", "1");
    store("EnablePing", "True");
    store("PingHost", "127.0.0.1");
    store("UpdateSamples", "3");
    load();
    EXPECT_EQ(1, m.GraphSample);
    EXPECT_EQ(1, m.BarSample);
    EXPECT_EQ(1, m.PingSample);
    TickResult r;
    for (int i = 0; i < 3; ++i)
        r = tickAt(100000 + std::uint32_t(i) * 1000, DWORD(1000 + i * PerSecond), 1000);
    EXPECT_EQ(storedDowns(), (std::vector<std::int32_t>{0, 2048, 2048}));
    EXPECT_EQ(2048, r.averageDl);
    EXPECT_EQ(2048, r.MeterValue[0]);
}

// The view is shown each stage at its place relative to the yields: the
// sample before the first, the rates after the third, and the totals only
// once the meters are shown, when the next tick's baseline moves with them.
TEST_F(SamplerTick, EachStageIsShownAtItsPlaceBetweenTheYields)
{
    store("EnablePing", "True");
    store("PingHost", "127.0.0.1");
    load();
    network.echo->mode = icmp::StandInEcho::Mode::Unanswered;
    network.echo->roundTripMs = 12;
    view.live = true;
    tickAt(100000, 1000, 1000);
    std::vector<double> baselines;
    view.onStage = [&](TickStage stage, const TickResult &) {
        if (stage == TickStage::Meters || stage == TickStage::Totals)
            baselines.push_back(sampler.previousReceived());
    };
    view.log.clear();
    // Posted before the tick: delivered at its first yield.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { view.log.push_back("posted"); }, Qt::QueuedConnection);
    tickAt(102000, 1000 + PerSecond, 1000);
    const std::vector<std::string> expected = {"Sampled", "posted", "mayGoOn",    "mayGoOn", "PingFailed",
                                               "mayGoOn", "Rates",  "Statistics", "Graph",   "mayGoOn",
                                               "Meters",  "Totals", "Tray",       "mayGoOn", "ProcessingTime"};
    EXPECT_EQ(expected, view.log);
    EXPECT_EQ((std::vector<double>{1000, 1000 + PerSecond}), baselines);

    // Without the live view there is no graph point, and no check after it.
    view.live = false;
    view.log.clear();
    network.echo->mode = icmp::StandInEcho::Mode::Answered;
    tickAt(104000, 1000 + 2 * PerSecond, 1000);
    const std::vector<std::string> hidden = {"Sampled", "mayGoOn", "mayGoOn", "mayGoOn", "Rates",         "Statistics",
                                             "Meters",  "Totals",  "Tray",    "mayGoOn", "ProcessingTime"};
    EXPECT_EQ(hidden, view.log);
}

// A view that fails ends the tick where it fails, like any failing step; one
// beyond a table writes the buffer.
TEST_F(SamplerTick, AFailingViewEndsTheTick)
{
    store("UpdateSamples", "3");
    load();
    tickAt(100000, 1000, 1000);
    view.onStage = [](TickStage stage, const TickResult &) {
        if (stage == TickStage::Tray)
            throw std::logic_error("no such icon");
    };
    TickResult r = tickAt(101000, 1000 + PerSecond, 1000);
    EXPECT_EQ(TickResult::End::Failed, r.end);
    EXPECT_FALSE(r.flushed) << "the flush test is skipped";
    EXPECT_EQ(2, sampler.sampleCount());
    EXPECT_EQ(1000 + PerSecond, sampler.previousReceived()) << "the totals were shown before the icons";
    view.onStage = [](TickStage stage, const TickResult &) {
        if (stage == TickStage::Meters)
            throw std::out_of_range("no such column");
    };
    r = tickAt(102000, 1000 + 2 * PerSecond, 1000);
    EXPECT_EQ(TickResult::End::OutOfRange, r.end);
    EXPECT_TRUE(r.flushed);
    EXPECT_EQ(0, sampler.sampleCount());
    EXPECT_EQ(storedDowns(), (std::vector<std::int32_t>{0, 2048, 2048}));
}

// The live graph is rebuilt from the buffers on the page the tick is
// filling: from the last full hundred below the sample count.
TEST_F(SamplerTick, TheLiveGraphIsRebuiltOnThePageTheTickFills)
{
    store("UpdateSamples", "500");
    load();
    struct Case {
        std::int32_t count, first;
    } cases[] = {{250, 200}, {200, 100}, {80, 0}};
    for (const Case &c : cases) {
        Sampler own(m, jet::Engine::instance());
        own.adaptors().UpdateAdaptors(true);
        for (int i = 0; i < c.count; ++i)
            own.Tick(view);
        ASSERT_EQ(c.count, own.sampleCount());
        for (int i = 0; i <= 300; ++i)
            m.SaveArray.at(1, i) = i;
        SampleTable graph;
        std::int16_t window = 10;
        const Sampler::LiveGraphPage page = own.RebuildLiveGraph(graph, 3, window); // real time: the samples themselves
        EXPECT_EQ(c.first, page.first) << c.count;
        EXPECT_EQ(c.count, page.last) << c.count;
        EXPECT_EQ(c.count, graph.lastColumn()) << c.count;
        EXPECT_EQ(c.first, graph.at(0, page.first)) << c.count;
        EXPECT_EQ(c.count, graph.at(0, page.last)) << c.count;
    }
}
