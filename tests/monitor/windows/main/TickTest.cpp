#include "tests/monitor/windows/main/MainWindowFixture.h"

#include "monitor/controls/bargraph/Bargraph.h"
#include "monitor/controls/graph/Graph.h"
#include "monitor/core/HistoryStore.h"
#include "monitor/windows/main/LoadSettings.h"
#include "monitor/core/Module1.h"
#include "monitor/windows/main/frmMain.h"
#include "common/FullRegistry.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MsgBox.h"
#include "platform/runtime/Runtime.h"
#include "platform/shell/NotifyArea.h"
#include "platform/shell/NotifyAreaStandIn.h"
#include "platform/jet/Engine.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTimer>
#include "monitor/windows/main/PictureBox.h"
#include <QAction>
#include <QLabel>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

namespace {

using Tick = MainWindowFixture;

} // namespace

TEST_F(Tick, RatesFromTheCounterDifferenceAndTheRealInterval)
{
    load();
    tickAt(100000, 5000, 7000);
    EXPECT_EQ("0 Kbps", text(form->lblCurrentDnldValue)); // baseline
    EXPECT_EQ(0, m.SaveArray.at(1, 1));
    tickAt(102000, 5000 + 262144, 7000 + 131072);
    EXPECT_EQ("1024 Kbps", text(form->lblCurrentDnldValue));
    EXPECT_EQ("512 Kbps", text(form->lblCurrentUpldValue));
    EXPECT_EQ(1024, m.SaveArray.at(1, 2));
    EXPECT_FLOAT_EQ(0.5f, m.SavePerSecondArray[2]);
    tickAt(103000, 5000 + 2 * 262144, 7000 + 131072); // 1000 ms later: f = 1
    EXPECT_EQ("2048 Kbps", text(form->lblCurrentDnldValue));
    EXPECT_EQ("0 Kbps", text(form->lblCurrentUpldValue));
    EXPECT_EQ(3, form->SampleCount);
    EXPECT_EQ("3", text(form->Label1));
    EXPECT_EQ("2048 Kbps", text(form->lblPeakDl));
}

TEST_F(Tick, BytesModeAndACounterThatWrapped)
{
    store("DisplayBytes", "True");
    load();
    tickAt(100000, 4294967296u - 131072, 10);
    tickAt(102000, 131072, 10); // wrapped past 2^32: 262144 bytes moved
    EXPECT_EQ("128 KBps", text(form->lblCurrentDnldValue));
    EXPECT_EQ("0 KBps", text(form->lblCurrentUpldValue));
}

TEST_F(Tick, ATickAtTheSameMillisecondRecordsNothing)
{
    load();
    processing = 0;
    tickAt(100000, 1, 1);
    tickAt(100000, 2, 2); // the clock has not moved since the previous tick began
    EXPECT_EQ(1, form->SampleCount);
}

TEST_F(Tick, FailedPingsCountOnEveryTickUntilOneSucceeds)
{
    store("EnablePing", "True");
    store("PingHost", "127.0.0.1");
    load();
    network.echo->mode = icmp::StandInEcho::Mode::Unanswered;
    tickAt(100000, 1000, 1000); // baseline: pings, but does not count
    EXPECT_EQ("0", text(form->lblInvalidPing));
    tickAt(102000, 2000, 2000);
    tickAt(104000, 3000, 3000);
    EXPECT_EQ("2", text(form->lblInvalidPing));
    EXPECT_EQ("0 mSec", text(form->lblPingRT));
    network.echo->mode = icmp::StandInEcho::Mode::Answered;
    network.echo->roundTripMs = 12;
    tickAt(106000, 4000, 4000);
    EXPECT_EQ("2", text(form->lblInvalidPing));
    EXPECT_EQ("12 mSec", text(form->lblPingRT));
    EXPECT_EQ(12, m.SaveArray.at(3, 4));
    EXPECT_EQ(3u, network.echo->requests.size()); // the countdown starts at 1: no probe on the first tick
}

TEST_F(Tick, AnUnresolvedPingHostAsksOnceUntilTheHostChanges)
{
    store("EnablePing", "True");
    store("PingHost", "pinghost");
    load();
    const auto asked = [] {
        const QList<vb::MessageBoxRequest> &shown = testsupport::messageBoxes().shown();
        return std::count_if(shown.cbegin(), shown.cend(), [](const vb::MessageBoxRequest &box) {
            return box.prompt == "Please Resolve the ping host";
        });
    };
    std::uint32_t at = 100000;
    const auto tenPingPeriods = [&] {
        for (int i = 0; i < 10; ++i, at += 2000)
            tickAt(at, 1000, 1000);
    };
    tenPingPeriods();
    EXPECT_EQ(1, asked());
    store("PingHost", "otherhost"); // a new name, applied unresolved
    LoadSettings(*form);
    tenPingPeriods();
    EXPECT_EQ(2, asked());
    EXPECT_TRUE(network.echo->requests.empty());
}

TEST_F(Tick, MeterMaximumRisesWithItsScaleLabels)
{
    load();
    tickAt(100000, 1000, 1000);
    tickAt(102000, 1000 + 25600, 1000); // 100 Kbps
    Bargraph *meter = form->Bargraph1[0];
    EXPECT_EQ(100, meter->Max());
    EXPECT_EQ(100, meter->Value());
    const QStringList scale = {text(form->lblDnName[0]), text(form->lblDnName[1]), text(form->lblDnName[2]),
                               text(form->lblDnName[3]), text(form->lblDnName[4])};
    EXPECT_EQ(QStringList({"100 Kb", "75 Kb", "50 Kb", "25 Kb", "0"}), scale);
    tickAt(104000, 1000 + 25600 + 12800, 1000); // 50 Kbps: the maximum stays
    EXPECT_EQ(100, meter->Max());
    EXPECT_EQ(50, meter->Value());
    EXPECT_EQ("100 Kb", text(form->lblDnName[0]));
}

TEST_F(Tick, ElevenOverrunsLengthenThePeriod)
{
    load();
    processing = 2500;
    for (int i = 0; i < 11; ++i)
        tickAt(100000 + std::uint32_t(i) * 5000, 1000, 1000);
    EXPECT_EQ(2750, m.SamplesPerSecond);
    EXPECT_EQ(2750, form->Timer1->Interval());
}

TEST_F(Tick, AFullBufferIsWrittenToTheTextStore)
{
    store("UseCSV", "1");
    store("UpdateSamples", "3");
    load();
    form->store().CleanDatabase(); // creates the file with its header
    for (int i = 0; i < 4; ++i)
        tickAt(100000 + std::uint32_t(i) * 2000, DWORD(1000 + i * 2560), 1000);
    EXPECT_EQ(1, form->SampleCount);
    QFile file(winpath::toHost(HistoryStore::TextPath()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("#Date and Time, Sample Multiplier, Download, Upload, Ping"));
    EXPECT_TRUE(lines[3].contains(",10,0,0")) << lines[3].constData();
}

TEST_F(Tick, TrayTipAndNumberIcons)
{
    store("ShowSystrayValues", "True");
    load();
    tickAt(100000, 1000, 1000);
    tickAt(102000, 1000 + 1792, 1000 + 384000); // 7 Kbps down, 1500 Kbps up
    EXPECT_EQ("Download = 7 Kbps  Upload = 1500 Kbps  Ping =  mSec", form->Tray1->TipText().section(QChar(0), 0, 0).toStdString());
    EXPECT_EQ("  7", form->trayValueText()[0]);
    EXPECT_EQ("999", form->trayValueText()[1]);
    EXPECT_EQ("Upload = 1500 Kbps", form->Tray3->TipText().section(QChar(0), 0, 0).toStdString());
}

TEST_F(Tick, OneCombinedIconShowsNinthsOfEachMaximum)
{
    store("ShowSystrayValues", "True");
    store("ShowSystrayTypeValues", "0");
    store("AutomaticLimits", "False");
    store("MaxLimits", "100");
    store("EnablePing", "True");
    store("PingHost", "127.0.0.1");
    load();
    network.echo->roundTripMs = 100;
    tickAt(100000, 1000, 1000);
    tickAt(102000, 1000 + 12800, 1000); // 50 Kbps down, 0 up, ping 100
    EXPECT_EQ("4", form->trayValueText()[0]);
    EXPECT_EQ("0", form->trayValueText()[1]);
    EXPECT_EQ("9", form->trayValueText()[2]);
    EXPECT_EQ(nullptr, form->Tray3);
}

TEST_F(Tick, GraphMaximaRescaleTheGraphAndTheLiveMeters)
{
    load();
    form->mnuShowCurrent->setChecked(true);
    form->Graph1_MaxValueChange({150, 20});
    EXPECT_EQ("150", form->Graph1->Max());
    EXPECT_EQ(150, form->Bargraph1[0]->Max());
    EXPECT_EQ(20, form->Bargraph1[1]->Max());
    const QStringList scale = {text(form->lblDnName[0]), text(form->lblDnName[1]), text(form->lblDnName[2]),
                               text(form->lblDnName[3])};
    EXPECT_EQ(QStringList({"150 Kb", "112.5 Kb", "75 Kb", "37.5 Kb"}), scale);

    form->Graph1_MaxValueChange({0, 0}); // nothing to scale to
    EXPECT_EQ("150", form->Graph1->Max());
}

TEST_F(Tick, TheFactorSurvivesTheSystemTickCountWrapping)
{
    load();
    processing = 0;
    tickAt(4294966296u, 1000, 1000); // 1000 ms before the 32-bit tick count wraps
    tickAt(1000, 1000 + 262144, 1000); // 2000 ms later
    EXPECT_FLOAT_EQ(0.5f, m.SavePerSecondArray[2]);
    EXPECT_EQ("1024 Kbps", text(form->lblCurrentDnldValue));
}

namespace {

std::vector<jet::BackupRow> storedRows()
{
    return jet::Engine::instance()
        .openDatabase(HistoryStore::DatabasePath())
        ->selectPeriod(QDateTime(QDate(1999, 1, 1), QTime(0, 0)), QDateTime(QDate(2999, 1, 1), QTime(0, 0)));
}

std::vector<std::int32_t> storedDowns()
{
    std::vector<std::int32_t> downs;
    for (const jet::BackupRow &row : storedRows())
        downs.push_back(row.Down);
    return downs;
}

// A message box that the user leaves open for a while: the event loop runs
// meanwhile, and whileOpen is called once the box has been open for a time.
class BoxesLeftOpen final : public vb::MessageBoxService {
public:
    int show(const vb::MessageBoxRequest &request) override
    {
        shown.append(request);
        opened = QDateTime::currentDateTime();
        QElapsedTimer open;
        open.start();
        testsupport::waitUntil([&] { return open.elapsed() >= openFor; }, 60000);
        closed = QDateTime::currentDateTime();
        return vb::vbOK;
    }
    qint64 openFor = 0;
    QList<vb::MessageBoxRequest> shown;
    QDateTime opened;
    QDateTime closed;
};

// 256 KiB a second: 2048 Kbps.
constexpr DWORD PerSecond = 262144;

} // namespace

TEST_F(Tick, ADatabaseLockedByAPeerForTenSecondsLosesNoSampleAndNoRateIsWrong)
{
    store("SamplesPerSecond", "1000");
    store("UpdateSamples", "3");
    load();
    form->store().CleanDatabase(); // creates the database
    sqlite3 *peer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(winpath::toHost(HistoryStore::DatabasePath())).constData(), &peer),
              SQLITE_OK);

    int second = 0;
    const auto tickSecond = [&] {
        tickAt(100000 + std::uint32_t(second) * 1000, DWORD(1000 + second * PerSecond), 1000);
        ++second;
    };
    tickSecond();
    tickSecond();
    ASSERT_EQ(sqlite3_exec(peer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 0; i < 10; ++i)
        tickSecond();
    EXPECT_TRUE(form->store().HasPending());
    ASSERT_EQ(sqlite3_exec(peer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(peer);
    tickSecond();
    EXPECT_FALSE(form->store().HasPending()) << "written at the first tick after the lock";
    tickSecond();
    form->store().SaveToDatabase(form->SampleCount);
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty()) << "a busy database is no failure to report";

    std::vector<std::int32_t> expected(std::size_t(second), 2048);
    expected[0] = 0; // the baseline
    EXPECT_EQ(storedDowns(), expected);
}

TEST_F(Tick, AfterATickThatEndedEarlyTheRateSpansTheRealInterval)
{
    load();
    tickAt(100000, 1000, 1000);
    tickAt(101000, 1000 + PerSecond, 1000);
    EXPECT_EQ("2048 Kbps", text(form->lblCurrentDnldValue));
    // A full buffer ends the next tick before it measures anything.
    form->SampleCount = int(m.SavePerSecondArray.size()) - 1;
    tickAt(102000, 1000 + 2 * PerSecond, 1000);
    EXPECT_EQ(0, form->SampleCount) << "the full buffer was written";
    tickAt(103000, 1000 + 3 * PerSecond, 1000); // two seconds of bytes over two seconds
    EXPECT_EQ("2048 Kbps", text(form->lblCurrentDnldValue));
    EXPECT_EQ(2048, m.SaveArray.at(1, form->SampleCount));
    EXPECT_FLOAT_EQ(0.5f, m.SavePerSecondArray[std::size_t(form->SampleCount)]);
}

TEST_F(Tick, StatisticsWindowsOfNoSamplesStillStoreTheRealRates)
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
    for (int i = 0; i < 3; ++i)
        tickAt(100000 + std::uint32_t(i) * 1000, DWORD(1000 + i * PerSecond), 1000);
    EXPECT_EQ(storedDowns(), (std::vector<std::int32_t>{0, 2048, 2048}));
    EXPECT_EQ("2048 Kbps", text(form->lblAverageDl));
}

TEST_F(Tick, TheExitWritesTheSamplesStillInTheBuffer)
{
    load();
    for (int i = 0; i < 3; ++i)
        tickAt(100000 + std::uint32_t(i) * 1000, DWORD(1000 + i * PerSecond), 1000);
    EXPECT_EQ(3, form->SampleCount);
    EXPECT_FALSE(QFile::exists(winpath::toHost(HistoryStore::DatabasePath()))) << "nothing written before the exit";
    form->mnuExit_Click();
    EXPECT_EQ(storedDowns(), (std::vector<std::int32_t>{0, 2048, 2048}));
}

TEST_F(Tick, AnIdleLinkShowsNoBarAndZeroes)
{
    store("ShowSystrayValues", "True");
    load();
    // The download bar's middle pixel: lit while the link carries traffic.
    const auto downloadBarLit = [this] {
        const QImage icon = form->picNotify1->Picture().pixmap(16, 16).toImage();
        return qAlpha(icon.pixel(1, 8)) != 0;
    };
    tickAt(100000, 1000, 1000);
    tickAt(102000, 1000 + 25600, 1000 + 2560); // 100 Kbps down, 10 up
    EXPECT_TRUE(downloadBarLit());
    EXPECT_EQ("100", form->trayValueText()[0]);
    EXPECT_EQ(" 10", form->trayValueText()[1]);

    tickAt(104000, 1000 + 25600, 1000 + 2560); // nothing moved
    EXPECT_FALSE(downloadBarLit());
    EXPECT_EQ("  0", form->trayValueText()[0]);
    EXPECT_EQ("  0", form->trayValueText()[1]);
}

// A message of the tick (the store's save error) may stay on the screen as long
// as the user likes; sampling goes on meanwhile, and once the store can be
// written again every sample is in it, one every period with no gap.
TEST_F(Tick, SamplingGoesOnWhileTheSaveErrorIsOpen)
{
    store("SamplesPerSecond", "100");
    store("UpdateSamples", "5");
    load();
    vb::setTickSource(nullptr); // the real clock: the timer drives the ticks
    const QString database = winpath::toHost(HistoryStore::DatabasePath());
    ASSERT_TRUE(QDir().mkpath(database)) << "a folder where the database belongs";
    auto boxes = std::make_shared<BoxesLeftOpen>();
    boxes->openFor = 10000;
    vb::MessageBoxService::setInstance(boxes);

    form->Timer1->setEnabled(true);
    form->Timer1->setInterval(m.SamplesPerSecond);
    // The folder gives way to the database while the message is open.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return boxes->opened.isValid() && boxes->opened.msecsTo(QDateTime::currentDateTime()) > 3000; }, 60000));
    ASSERT_TRUE(QDir(database).removeRecursively());
    ASSERT_TRUE(testsupport::waitUntil([&] { return boxes->closed.isValid(); }, 60000));
    // Samples taken after the message was answered are stored too.
    const QDateTime answered = QDateTime::currentDateTime();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return !form->store().HasPending() && QFileInfo(database).isFile() && !storedRows().empty() &&
                   storedRows().back().DateTime > answered.addSecs(1);
        },
        60000));
    form->Timer1->setEnabled(false);
    form->store().SaveToDatabase(form->SampleCount);

    ASSERT_EQ(1, boxes->shown.size());
    EXPECT_TRUE(boxes->shown[0].prompt.startsWith("There was an error saving your data - "));
    const std::vector<jet::BackupRow> rows = storedRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows.front().DateTime, boxes->opened);
    // A time stamp for every second the message was open: no tick waited for it.
    qint64 longestGap = 0;
    for (std::size_t i = 1; i < rows.size(); ++i)
        longestGap = std::max(longestGap, rows[i - 1].DateTime.secsTo(rows[i].DateTime));
    EXPECT_LE(longestGap, 2) << rows.size() << " rows";
    std::set<QDateTime> seconds;
    for (const jet::BackupRow &row : rows)
        if (row.DateTime >= boxes->opened.addSecs(1) && row.DateTime < boxes->closed.addSecs(-1))
            seconds.insert(row.DateTime);
    EXPECT_GE(qint64(seconds.size()), boxes->opened.secsTo(boxes->closed) - 4);
}
