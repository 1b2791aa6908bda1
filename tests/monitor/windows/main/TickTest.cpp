#include "tests/monitor/windows/main/MainWindowFixture.h"

#include "common/FullRegistry.h"
#include "monitor/controls/bargraph/Bargraph.h"
#include "monitor/controls/graph/Graph.h"
#include "monitor/core/HistoryStore.h"
#include "monitor/core/Module1.h"
#include "monitor/windows/main/LoadSettings.h"
#include "monitor/windows/main/PictureBox.h"
#include "monitor/windows/main/frmMain.h"
#include "platform/files/Paths.h"
#include "platform/jet/Engine.h"
#include "platform/runtime/MsgBox.h"
#include "platform/runtime/Runtime.h"
#include "platform/shell/NotifyArea.h"
#include "platform/shell/NotifyAreaStandIn.h"
#include "tests/monitor/core/store/StoredRows.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace {

using Tick = MainWindowFixture;

} // namespace

TEST_F(Tick, RatesFromTheCounterDifferenceAndTheRealInterval)
{
    load();
    tickAt(100000, 5000, 7000);
    EXPECT_EQ("0 Kbps", text("lblCurrentDnldValue")); // baseline
    EXPECT_EQ("5000", text("lblBytesReceived"));
    EXPECT_EQ("7000", text("lblBytesSends"));
    tickAt(102000, 5000 + 262144, 7000 + 131072);
    EXPECT_EQ("1024 Kbps", text("lblCurrentDnldValue"));
    EXPECT_EQ("512 Kbps", text("lblCurrentUpldValue"));
    EXPECT_EQ("267144", text("lblBytesReceived"));
    tickAt(103000, 5000 + 2 * 262144, 7000 + 131072); // 1000 ms later: f = 1
    EXPECT_EQ("2048 Kbps", text("lblCurrentDnldValue"));
    EXPECT_EQ("0 Kbps", text("lblCurrentUpldValue"));
    EXPECT_EQ("3", text("Label1"));
    EXPECT_EQ("2048 Kbps", text("lblPeakDl"));
}

TEST_F(Tick, BytesModeAndACounterThatWrapped)
{
    store("DisplayBytes", "True");
    load();
    tickAt(100000, 4294967296u - 131072, 10);
    tickAt(102000, 131072, 10); // wrapped past 2^32: 262144 bytes moved
    EXPECT_EQ("128 KBps", text("lblCurrentDnldValue"));
    EXPECT_EQ("0 KBps", text("lblCurrentUpldValue"));
}

TEST_F(Tick, FailedPingsCountOnEveryTickUntilOneSucceeds)
{
    store("EnablePing", "True");
    store("PingHost", "127.0.0.1");
    load();
    network.echo->mode = icmp::StandInEcho::Mode::Unanswered;
    tickAt(100000, 1000, 1000); // baseline: pings, but does not count
    EXPECT_EQ("0", text("lblInvalidPing"));
    tickAt(102000, 2000, 2000);
    tickAt(104000, 3000, 3000);
    EXPECT_EQ("2", text("lblInvalidPing"));
    EXPECT_EQ("0 mSec", text("lblPingRT"));
    network.echo->mode = icmp::StandInEcho::Mode::Answered;
    network.echo->roundTripMs = 12;
    tickAt(106000, 4000, 4000);
    EXPECT_EQ("2", text("lblInvalidPing"));
    EXPECT_EQ("12 mSec", text("lblPingRT"));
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
    Bargraph *meter = child<Bargraph>("Bargraph1", 0);
    EXPECT_EQ(100, meter->Max());
    EXPECT_EQ(100, meter->Value());
    const QStringList scale = {text("lblDnName", 0), text("lblDnName", 1), text("lblDnName", 2), text("lblDnName", 3),
                               text("lblDnName", 4)};
    EXPECT_EQ(QStringList({"100 Kb", "75 Kb", "50 Kb", "25 Kb", "0"}), scale);
    tickAt(104000, 1000 + 25600 + 12800, 1000); // 50 Kbps: the maximum stays
    EXPECT_EQ(100, meter->Max());
    EXPECT_EQ(50, meter->Value());
    EXPECT_EQ("100 Kb", text("lblDnName", 0));
}

TEST_F(Tick, ElevenOverrunsLengthenThePeriod)
{
    load();
    processing = 2500;
    for (int i = 0; i < 11; ++i)
        tickAt(100000 + std::uint32_t(i) * 5000, 1000, 1000);
    EXPECT_EQ(2750, m.SamplesPerSecond);
    EXPECT_EQ(2750, child<vb::Timer>("Timer1")->Interval());
}

TEST_F(Tick, TrayTipAndNumberIcons)
{
    store("ShowSystrayValues", "True");
    load();
    tickAt(100000, 1000, 1000);
    tickAt(102000, 1000 + 1792, 1000 + 384000); // 7 Kbps down, 1500 Kbps up
    EXPECT_EQ("Download = 7 Kbps  Upload = 1500 Kbps  Ping =  mSec",
              form->trayIcon(1)->TipText().section(QChar(0), 0, 0).toStdString());
    EXPECT_EQ("  7", form->trayValueText()[0]);
    EXPECT_EQ("999", form->trayValueText()[1]);
    EXPECT_EQ("Upload = 1500 Kbps", form->trayIcon(3)->TipText().section(QChar(0), 0, 0).toStdString());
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
    EXPECT_EQ(nullptr, form->trayIcon(3));
}

TEST_F(Tick, GraphMaximaRescaleTheGraphAndTheLiveMeters)
{
    load();
    child<QAction>("mnuShowCurrent")->setChecked(true);
    form->Graph1_MaxValueChange({150, 20});
    EXPECT_EQ("150", child<Graph>("Graph1")->Max());
    EXPECT_EQ(150, child<Bargraph>("Bargraph1", 0)->Max());
    EXPECT_EQ(20, child<Bargraph>("Bargraph1", 1)->Max());
    const QStringList scale = {text("lblDnName", 0), text("lblDnName", 1), text("lblDnName", 2), text("lblDnName", 3)};
    EXPECT_EQ(QStringList({"150 Kb", "112.5 Kb", "75 Kb", "37.5 Kb"}), scale);

    form->Graph1_MaxValueChange({0, 0}); // nothing to scale to
    EXPECT_EQ("150", child<Graph>("Graph1")->Max());
}

namespace {

// What of the window's shown labels' texts does not fit the label, measured
// with the label's own font; and what lies outside its frame or over a
// neighbour in it.
std::string cutOrAstray(const QWidget &form)
{
    QStringList found;
    for (const QLabel *l : form.findChildren<QLabel *>()) {
        if (!l->isVisibleTo(&form) || l->text().isEmpty())
            continue;
        const QString name = l->objectName().isEmpty() ? l->text() : l->objectName();
        if (QFontMetrics(l->font()).horizontalAdvance(l->text()) > l->contentsRect().width())
            found << name + " cuts " + l->text();
        if (!l->parentWidget()->rect().contains(l->geometry()))
            found << name + " leaves its frame";
        for (const QWidget *other : l->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (other != l && other->isVisibleTo(&form) && other->geometry().intersects(l->geometry()))
                found << name + " lies over " + other->objectName();
    }
    for (int i = 5; i < 8; ++i)
        if (control<QWidget>(form, "XPFrame1", i)
                ->geometry()
                .intersects(control<QWidget>(form, "XPFrame1", i + 1)->geometry()))
            found << QString("frame %1 lies over the next").arg(i);
    return found.join("; ").toStdString();
}

// The bytes of 2000 ms at just below 10 Gbit/s: 9765624.9 Kbps, 1220703.1 KBps.
constexpr DWORD TenGbitTick = 2499999974u;

// The window's geometry and every widget's in it.
QList<QRect> layoutOf(const QWidget &form)
{
    QList<QRect> geometry{form.geometry()};
    for (const QWidget *w : form.findChildren<QWidget *>())
        geometry << w->geometry();
    return geometry;
}

// The live view's frames and the labels in them: its columns.
QList<QRect> liveViewOf(const QWidget &form)
{
    QList<QRect> geometry;
    for (int i = 5; i < 9; ++i) {
        const auto *frame = control<QWidget>(form, "XPFrame1", i);
        geometry << frame->geometry();
        for (const QLabel *l : frame->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            geometry << l->geometry();
    }
    return geometry;
}

} // namespace

// The figures of a 10 Gbit/s link show whole, in bits and in bytes: the
// labels and the frames widen for them.
TEST_F(Tick, TheFiguresOfATenGbitLinkShowWhole)
{
    struct Case {
        const char *displayBytes;
        QStringList figures; // the current rate and the download meter's scale
    };
    const Case cases[] = {
        {"False", {"9765624.9 Kbps", "9765625 Kb", "7324218.8 Kb", "4882812.5 Kb", "2441406.2 Kb"}},
        {"True", {"1220703.1 KBps", "1220703 KB", "915527.2 KB", "610351.5 KB", "305175.8 KB"}},
    };
    for (const Case &c : cases) {
        store("DisplayBytes", c.displayBytes);
        store("EnablePing", "True");
        store("PingHost", "127.0.0.1");
        load();
        network.echo->roundTripMs = 12;
        DWORD in = 1000;
        DWORD out = 2000;
        tickAt(100000, in, out);
        for (std::uint32_t i = 1; i <= 3; ++i) {
            in += TenGbitTick;
            out += TenGbitTick;
            tickAt(100000 + 2000 * i, in, out);
        }
        const QStringList shown = {text("lblCurrentUpldValue"), text("lblDnName", 0), text("lblDnName", 1),
                                   text("lblDnName", 2), text("lblDnName", 3)};
        EXPECT_EQ(c.figures, shown);
        EXPECT_EQ("", cutOrAstray(*form)) << c.displayBytes;
    }
}

// Up to about 100 Mbit/s the window keeps the layout it started with; the
// figures of a faster link widen it, and only widen it: the rows stay where
// they were.
TEST_F(Tick, OrdinaryFiguresKeepTheLayout)
{
    load();
    const auto layout = [this] { return layoutOf(*form); };
    const auto rows = [this] {
        QList<std::pair<int, int>> rows;
        for (const QLabel *l : form->findChildren<QLabel *>())
            rows << std::pair{l->y(), l->height()};
        return rows;
    };
    const QList<QRect> atStart = layout();
    const QList<std::pair<int, int>> rowsAtStart = rows();
    tickAt(100000, 1000, 1000);
    tickAt(102000, 1000 + 25599974, 1000 + 25599974);
    tickAt(104000, 1000 + 2 * 25599974, 1000 + 2 * 25599974);
    EXPECT_EQ("99999.9 Kbps", text("lblCurrentDnldValue"));
    EXPECT_EQ("", cutOrAstray(*form));
    EXPECT_TRUE(atStart == layout());

    tickAt(106000, 1000 + 2 * 25599974 + TenGbitTick, 1000 + 2 * 25599974);
    EXPECT_EQ("9765624.9 Kbps", text("lblCurrentDnldValue"));
    EXPECT_GT(form->width(), atStart[0].width());
    EXPECT_TRUE(rowsAtStart == rows());
}

// The first figure too wide for its column widens the columns at once for a
// 10 Gbit/s link, not by a digit at a time.
TEST_F(Tick, TheFigureColumnsWidenOnceForAll)
{
    load();
    tickAt(100000, 1000, 1000);
    tickAt(102000, 1000 + 51200128, 1000);
    EXPECT_EQ("200000.5 Kbps", text("lblCurrentDnldValue"));
    const QList<QRect> widened = layoutOf(*form);
    tickAt(104000, 1000 + 51200128 + TenGbitTick, 1000);
    EXPECT_EQ("9765624.9 Kbps", text("lblCurrentDnldValue"));
    EXPECT_TRUE(widened == layoutOf(*form));
}

// The figures take the desktop's font. Once it has changed, a figure that
// fitted its column in the old font but not in the new one widens the columns
// as far as a figure too wide for them widens those of a window made in the
// new font.
TEST_F(Tick, AFigureTooWideInTheDesktopsNewFontWidensTheColumns)
{
    // The desktop's font, changed while the monitor waits for its next tick.
    struct DesktopFont {
        QFont old = QApplication::font();
        ~DesktopFont() { QApplication::setFont(old); }
        void set(const QFont &font) const
        {
            QApplication::setFont(font);
            QCoreApplication::processEvents();
        }
    } desktop;
    QFont bold = desktop.old;
    bold.setBold(true);

    // A window made in bold, widened by a figure too wide for its columns.
    desktop.set(bold);
    load();
    tickAt(100000, 1000, 1000);
    tickAt(102000, 1000 + 51200128, 1000);
    ASSERT_EQ("200000.5 Kbps", text("lblCurrentDnldValue"));
    const QList<QRect> widenedInBold = liveViewOf(*form);

    // A window made in the old font; the desktop turns bold between two ticks.
    desktop.set(desktop.old);
    load();
    tickAt(100000, 1000, 1000);
    tickAt(102000, 1000 + 12800, 1000); // figures measured in the old font
    ASSERT_EQ("50 Kbps", text("lblCurrentDnldValue"));
    const QString figure = "99999.9 Kbps";
    const auto *rate = child<QLabel>("lblCurrentDnldValue");
    ASSERT_LE(QFontMetrics(rate->font()).horizontalAdvance(figure), rate->contentsRect().width())
        << "the figure does not fit in the old font";
    desktop.set(bold);
    ASSERT_GT(QFontMetrics(rate->font()).horizontalAdvance(figure), rate->contentsRect().width())
        << "the figure still fits in bold";
    tickAt(104000, 1000 + 12800 + 25599974, 1000);
    EXPECT_EQ(figure, rate->text());
    EXPECT_LE(QFontMetrics(rate->font()).horizontalAdvance(figure), rate->contentsRect().width())
        << "the figure is cut";
    EXPECT_TRUE(widenedInBold == liveViewOf(*form)) << "the columns are not those of the new font";
}

namespace {

using storetests::storedDowns;
using storetests::storedRows;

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

TEST_F(Tick, TheExitWritesTheSamplesStillInTheBuffer)
{
    load();
    for (int i = 0; i < 3; ++i)
        tickAt(100000 + std::uint32_t(i) * 1000, DWORD(1000 + i * PerSecond), 1000);
    EXPECT_EQ("3", text("Label1"));
    EXPECT_FALSE(QFile::exists(winpath::toHost(HistoryStore::DatabasePath()))) << "nothing written before the exit";
    form->mnuExit_Click();
    EXPECT_EQ(storedDowns(), (std::vector<std::int32_t>{0, 2048, 2048}));
}

// The sample's count is shown before the tick first lets messages run, the
// rates only after its third yield: what runs in between sees the new count
// beside the previous rates.
TEST_F(Tick, LabelsChangeOnTheirSideOfTheYields)
{
    load();
    tickAt(100000, 1000, 1000);
    tickAt(101000, 1000 + PerSecond, 1000);
    QStringList seen;
    QMetaObject::invokeMethod(
        form.get(), [&] { seen << text("Label1") << text("lblCurrentDnldValue"); }, Qt::QueuedConnection);
    tickAt(102000, 1000 + 3 * PerSecond, 1000);
    EXPECT_EQ("3 / 2048 Kbps", seen.join(" / ").toStdString());
    EXPECT_EQ("4096 Kbps", text("lblCurrentDnldValue"));
}

// An exit that runs while the tick yields writes the buffer; the tick then
// leaves the closed window alone.
TEST_F(Tick, AnExitDuringTheTickEndsIt)
{
    load();
    tickAt(100000, 1000, 1000);
    tickAt(101000, 1000 + PerSecond, 1000);
    QMetaObject::invokeMethod(
        form.get(), [&] { form->mnuExit_Click(); }, Qt::QueuedConnection);
    tickAt(102000, 1000 + 3 * PerSecond, 1000);
    EXPECT_TRUE(form->exited());
    EXPECT_EQ("2048 Kbps", text("lblCurrentDnldValue"));
    EXPECT_EQ("263144", text("lblBytesReceived")) << "the totals of the last whole tick";
    EXPECT_EQ(storedDowns(), (std::vector<std::int32_t>{0, 2048, 0}));
}

TEST_F(Tick, AnIdleLinkShowsNoBarAndZeroes)
{
    store("ShowSystrayValues", "True");
    load();
    // The download bar's middle pixel: lit while the link carries traffic.
    const auto downloadBarLit = [this] {
        const QImage icon = child<PictureBox>("picNotify1")->Picture().pixmap(16, 16).toImage();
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

    vb::Timer *timer = child<vb::Timer>("Timer1");
    timer->setEnabled(true);
    timer->setInterval(m.SamplesPerSecond);
    // The folder gives way to the database while the message is open.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return boxes->opened.isValid() && boxes->opened.msecsTo(QDateTime::currentDateTime()) > 3000; }, 60000));
    ASSERT_TRUE(QDir(database).removeRecursively());
    ASSERT_TRUE(testsupport::waitUntil([&] { return boxes->closed.isValid(); }, 60000));
    // Samples taken after the message was answered are stored too.
    const QDateTime answered = QDateTime::currentDateTime();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return !form->sampler().store().HasPending() && QFileInfo(database).isFile() && !storedRows().empty() &&
                   storedRows().back().DateTime > answered.addSecs(1);
        },
        60000));
    timer->setEnabled(false);
    form->sampler().Flush();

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
