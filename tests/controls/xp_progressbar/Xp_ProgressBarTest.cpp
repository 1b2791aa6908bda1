/*
 * Tests the monitor build of the XP-style progress bar by reading pixels off its surface through
 * the track probe; the fill arithmetic is also run against the setup build. makeBar sizes each bar
 * to 100 x 17. changesOf records the PropertyChanged names an action emits and disconnects
 * afterwards, so later actions are not counted. Groups cover fill and clamping, frame colours and
 * looks, range messages seen through the recorded message boxes, the marquee's timer, stepping and
 * bouncing (driven by calling Timer1_Timer directly), stored properties and mouse events. Drawing
 * happens on setValue or a tick, so tests set a value before reading pixels.
 */
#include "controls/xp_progressbar/Xp_ProgressBar.h"
#include "controls/xp_progressbar/SkinTiles.h"
#include "controls/xp_progressbar/Xp_ProgressBarSetup.h"
#include "tests/controls/xp_progressbar/TrackProbe.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace trackprobe;
using xpbar::SkinTiles;

namespace {

// Works for either build, since both expose resize and the same setters.
template <class Bar> std::unique_ptr<Bar> makeBar()
{
    auto bar = std::make_unique<Bar>();
    bar->resize(Width, Height);
    return bar;
}

// The connection lives only for the one action, so names emitted by earlier setup calls or later
// steps are not counted.
QStringList changesOf(Xp_ProgressBarBase &bar, const std::function<void()> &action)
{
    QStringList names;
    auto connection = QObject::connect(&bar, &Xp_ProgressBarBase::PropertyChanged,
                                       [&names](const QString &name) { names.append(name); });
    action();
    QObject::disconnect(connection);
    return names;
}

// ---- Fill arithmetic, shared by both builds ----

struct FillCase {
    const char *name;
    int style;
    int min;
    int max;
    int value;
    // Expected runs of painted columns on the middle row, each first to last inclusive.
    Runs painted;
};

// W = 100: the fill is the whole part of 96 x (Value - Min) / (Max - Min).
const FillCase FillCases[] = {
    {"segmented full: block at 94 cut to 2", Xp_ProgressBarBase::Segmented, 0, 100, 100, blocks(94, 2)},
    {"segmented half: last block runs past the fill", Xp_ProgressBarBase::Segmented, 0, 100, 50, blocks(44)},
    {"segmented fill below one block", Xp_ProgressBarBase::Segmented, 0, 100, 3, {}},
    {"segmented fill of exactly 4", Xp_ProgressBarBase::Segmented, 0, 100, 5, blocks(4)},
    {"segmented zero", Xp_ProgressBarBase::Segmented, 0, 100, 0, {}},
    {"segmented offset scale", Xp_ProgressBarBase::Segmented, 20, 40, 30, blocks(44)},
    {"segmented above Max is clamped", Xp_ProgressBarBase::Segmented, 0, 100, 150, blocks(94, 2)},
    {"segmented below Min is clamped", Xp_ProgressBarBase::Segmented, 10, 100, 2, {}},
    {"segmented Max equal to Min is empty", Xp_ProgressBarBase::Segmented, 50, 50, 50, {}},
    {"continuous full", Xp_ProgressBarBase::Continuous, 0, 100, 100, {{3, 95}}},
    {"continuous half: last pixel goes to the empty track", Xp_ProgressBarBase::Continuous, 0, 100, 50, {{3, 46}}},
    {"continuous small", Xp_ProgressBarBase::Continuous, 0, 100, 10, {{3, 7}}},
    {"continuous zero empties from 3", Xp_ProgressBarBase::Continuous, 0, 100, 0, {}},
    {"continuous Max equal to Min is empty", Xp_ProgressBarBase::Continuous, 50, 50, 50, {}},
    {"continuous large scale", Xp_ProgressBarBase::Continuous, 0, 2000000000, 1000000000, {{3, 46}}},
};

// Every case starts from a full bar, so it also shows that the rest of the
// track is emptied when the value goes down.
template <class Bar> void checkFillCases()
{
    // Each case gets a fresh bar, so no state carries over from the previous case.
    for (const FillCase &c : FillCases) {
        SCOPED_TRACE(c.name);
        auto bar = makeBar<Bar>();
        // Max is set before Min, and the message-box check below confirms that neither setter
        // raised a range message for these cases.
        bar->setMax(c.max);
        bar->setMin(c.min);
        bar->setStyle(c.style);
        // Filling to Max first means the final value must also repaint the track beyond the new
        // fill as empty.
        bar->setValue(c.max);
        bar->setValue(c.value);
        EXPECT_EQ(paintedRuns(bar->surface()), c.painted);
        EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
    }
}

} // namespace

// Both builds run the same table, so a change to the fill arithmetic must keep the two in step.
TEST(Xp_ProgressBar, FillAndClampingOfBothBuilds)
{
    {
        SCOPED_TRACE("monitor");
        checkFillCases<Xp_ProgressBar>();
    }
    {
        SCOPED_TRACE("setup");
        checkFillCases<Xp_ProgressBarSetup>();
    }
}

TEST(Xp_ProgressBar, ValueIsClampedToTheScale)
{
    struct Case {
        int min, max, value, stored;
    } cases[] = {{0, 100, 150, 100}, {0, 100, -5, 0}, {10, 20, 5, 10}, {10, 20, 15, 15}, {10, 20, 20, 20}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " <- " << c.value);
        auto bar = makeBar<Xp_ProgressBar>();
        bar->setMax(c.max);
        bar->setMin(c.min);
        bar->setValue(c.value);
        EXPECT_EQ(bar->Value(), c.stored);
    }
}

TEST(Xp_ProgressBar, FirstResizePaintsTheFrameAndAnEmptyTrack)
{
    auto bar = makeBar<Xp_ProgressBar>();
    bar->show();
    const QImage &s = bar->surface();
    ASSERT_EQ(s.size(), QSize(Width, Height));
    // The monitor bar starts with Value 100 at Max 100, yet its first paint shows an empty track.
    EXPECT_EQ(bar->Value(), 100);
    EXPECT_EQ(bar->Max(), 100);
    EXPECT_TRUE(paintedRuns(s).isEmpty());

    const QRgb outline = SkinTiles::Outline.rgb(), bevel = SkinTiles::Bevel.rgb(), white = SkinTiles::Interior.rgb();
    // The four corner pixels stay white, which gives the outline its rounded look.
    for (QPoint corner : {QPoint(0, 0), QPoint(Width - 1, 0), QPoint(0, Height - 1), QPoint(Width - 1, Height - 1)})
        EXPECT_EQ(s.pixel(corner), white) << corner.x() << "," << corner.y();
    for (int x : {1, 50, Width - 2}) {
        EXPECT_EQ(s.pixel(x, 0), outline) << x;
        EXPECT_EQ(s.pixel(x, Height - 1), outline) << x;
    }
    for (int y : {1, 8, Height - 2}) {
        EXPECT_EQ(s.pixel(0, y), outline) << y;
        EXPECT_EQ(s.pixel(Width - 1, y), outline) << y;
    }
    // The bevel is the ring one pixel inside the outline, and the white track starts at column and
    // row 2.
    EXPECT_EQ(s.pixel(1, 1), bevel);
    EXPECT_EQ(s.pixel(50, 1), bevel);
    EXPECT_EQ(s.pixel(1, 8), bevel);
    EXPECT_EQ(s.pixel(Width - 2, 8), bevel);
    EXPECT_EQ(s.pixel(50, Height - 2), bevel);
    EXPECT_EQ(s.pixel(2, 2), white);
    EXPECT_EQ(s.pixel(50, 8), white);
}

TEST(Xp_ProgressBar, ValueAboveAMaxLoweredLaterDrawsAFullBarInsideTheFrame)
{
    auto full = makeBar<Xp_ProgressBar>();
    full->setMax(50);
    full->setValue(50);

    auto stale = makeBar<Xp_ProgressBar>();
    stale->setValue(100);
    // Lowering Max below the current Value keeps Value at 100 and does not redraw.
    stale->setMax(50);
    EXPECT_EQ(stale->Value(), 100);
    // The style change triggers the redraw, and it matches a bar whose Value equals Max 50: the
    // fill stays inside the frame.
    stale->setStyle(Xp_ProgressBarBase::Segmented);
    EXPECT_EQ(stale->surface(), full->surface());
}

TEST(Xp_ProgressBar, LooksDrawTheirOwnBlockColour)
{
    struct Look {
        int look;
        int hueFrom, hueTo; // -1: no hue (grey)
        bool dark;
    } looks[] = {{0, 100, 140, false}, {1, 205, 235, false}, {2, 100, 150, true}, {3, 30, 45, false},
                 {4, 80, 120, false},  {5, -1, -1, false},   {6, 48, 60, false},  {7, 15, 30, false}};
    QList<QRgb> seen;
    for (const Look &l : looks) {
        SCOPED_TRACE(l.look);
        auto bar = makeBar<Xp_ProgressBar>();
        bar->setProgressLook(l.look);
        bar->setValue(100);
        // Column 6 on the middle row lies inside the first block.
        const QColor block = QColor::fromRgb(bar->surface().pixel(6, MiddleRow));
        if (l.hueFrom < 0) {
            EXPECT_LT(block.hsvSaturation(), 10);
        } else {
            EXPECT_GE(block.hsvHue(), l.hueFrom);
            EXPECT_LE(block.hsvHue(), l.hueTo);
            EXPECT_GT(block.hsvSaturation(), 60);
        }
        EXPECT_EQ(block.value() < 128, l.dark);
        // No two of the eight looks draw the same colour.
        EXPECT_FALSE(seen.contains(block.rgb()));
        seen.append(block.rgb());
    }
    // Sage green is a muted green, unlike the first look.
    EXPECT_LT(QColor::fromRgb(seen[4]).hsvSaturation(), QColor::fromRgb(seen[0]).hsvSaturation());
}

TEST(Xp_ProgressBar, BlockTileIsLighterAtTopAndBottom)
{
    auto bar = makeBar<Xp_ProgressBar>();
    bar->setValue(100);
    const QImage &s = bar->surface();
    // Rows 3 and 13 are the top and bottom of the track, paler than the middle row 8.
    EXPECT_GT(whiteness(s.pixel(6, 3)), whiteness(s.pixel(6, MiddleRow)));
    EXPECT_GT(whiteness(s.pixel(6, 13)), whiteness(s.pixel(6, MiddleRow)));
}

TEST(Xp_ProgressBar, ChangingTheLookAloneChangesNothingOnScreen)
{
    auto bar = makeBar<Xp_ProgressBar>();
    bar->setValue(60);
    const QImage before = bar->surface().copy();
    // The look is only recorded; the surface is unchanged until the next setValue.
    bar->setProgressLook(3);
    EXPECT_EQ(bar->surface(), before);
    bar->setValue(60);
    // The repaint uses the new colour but keeps the same runs, so the look changes colour only.
    EXPECT_NE(bar->surface().pixel(6, MiddleRow), before.pixel(6, MiddleRow));
    EXPECT_EQ(paintedRuns(bar->surface()), paintedRuns(before));
}

TEST(Xp_ProgressBar, LookOutsideTheEightIsRefused)
{
    auto bar = makeBar<Xp_ProgressBar>();
    bar->setProgressLook(2);
    // Looks -1, 8 and 40 are ignored without any PropertyChanged, and look 2 stays set.
    for (int look : {-1, 8, 40}) {
        EXPECT_TRUE(changesOf(*bar, [&] { bar->setProgressLook(look); }).isEmpty()) << look;
        EXPECT_EQ(bar->ProgressLook(), 2);
    }
    bar->setValue(100);
    // At Value 100 the default segmented style shows full blocks, with the one at 94 cut to width
    // 2.
    EXPECT_EQ(paintedRuns(bar->surface()), blocks(94, 2));
}

// ---- Range messages ----

TEST(Xp_ProgressBar, RangeMessages)
{
    struct Case {
        const char *name;
        int min, max;
        bool setsMin;
        int newValue;
        const char *message; // nullptr: accepted
    } cases[] = {
        {"negative minimum", 0, 100, true, -1, "Minimum can NOT be smaller then 0 !"},
        {"minimum above maximum", 0, 100, true, 101, "Minimum can NOT be biger than maximum !"},
        {"minimum equal to maximum", 0, 100, true, 100, nullptr},
        {"minimum zero", 10, 100, true, 0, nullptr},
        {"maximum below minimum", 10, 100, false, 9, "Maximum can NOT be smaller than minimum !"},
        {"maximum equal to minimum", 10, 100, false, 10, nullptr},
        {"maximum raised", 0, 100, false, 5000, nullptr},
    };
    // Each case clears the recorded boxes first and starts from a fresh bar with the given range.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::messageBoxes().clear();
        auto bar = makeBar<Xp_ProgressBar>();
        bar->setMax(c.max);
        bar->setMin(c.min);
        const QStringList changed = changesOf(*bar, [&] {
            if (c.setsMin)
                bar->setMin(c.newValue);
            else
                bar->setMax(c.newValue);
        });
        const auto &shown = testsupport::messageBoxes().shown();
        // A refused setter shows exactly one OK-only critical box titled Error, emits no
        // PropertyChanged and leaves both Min and Max as they were.
        if (c.message) {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0].prompt, QString::fromLatin1(c.message));
            EXPECT_EQ(shown[0].title, QStringLiteral("Error"));
            EXPECT_EQ(shown[0].buttons, vb::vbOKOnly + vb::vbCritical);
            EXPECT_TRUE(changed.isEmpty());
            EXPECT_EQ(bar->Min(), c.min);
            EXPECT_EQ(bar->Max(), c.max);
        } else {
            EXPECT_TRUE(shown.isEmpty());
            // An accepted setter reports only its own name, and Min equal to Max is accepted from
            // either side.
            EXPECT_EQ(changed, QStringList{c.setsMin ? QStringLiteral("Min") : QStringLiteral("Max")});
            EXPECT_EQ(c.setsMin ? bar->Min() : bar->Max(), c.newValue);
        }
    }
}

TEST(Xp_ProgressBar, RangeChangesNeitherReclampNorRedraw)
{
    auto bar = makeBar<Xp_ProgressBar>();
    bar->setValue(80);
    const QImage before = bar->surface().copy();
    // Setting Max below Value and then raising Min neither reclamps the stored 80 nor repaints the
    // surface.
    bar->setMax(50);
    bar->setMin(20);
    EXPECT_EQ(bar->Value(), 80);
    EXPECT_EQ(bar->surface(), before);
}

TEST(Xp_ProgressBar, EverySetterReportsItsPropertyName)
{
    auto bar = makeBar<Xp_ProgressBar>();
    struct Case {
        std::function<void()> set;
        QString name;
    } cases[] = {
        {[&] { bar->setValue(5); }, "Value"},
        {[&] { bar->setStyle(2); }, "Style"},
        {[&] { bar->setProgressLook(1); }, "ProgressLook"},
        {[&] { bar->setMin(1); }, "Min"},
        {[&] { bar->setMax(90); }, "Max"},
        {[&] { bar->setAutoRun(true); }, "Auto"},
        {[&] { bar->setInterval(50); }, "Interval"},
    };
    // Each setter emits exactly one name. setAutoRun reports "Auto", the name it is stored under.
    for (const Case &c : cases)
        EXPECT_EQ(changesOf(*bar, c.set), QStringList{c.name});
}

// ---- Marquee ----

TEST(Xp_ProgressBar, MarqueeTimerRunsOnlyWithMarqueeStyleAndAutoRun)
{
    struct Case {
        const char *name;
        std::function<void(Xp_ProgressBar &)> steps;
        bool running;
    } cases[] = {
        {"new bar", [](Xp_ProgressBar &) {}, false},
        {"AutoRun in segmented style", [](Xp_ProgressBar &b) { b.setAutoRun(true); }, false},
        {"marquee without AutoRun", [](Xp_ProgressBar &b) { b.setStyle(1); }, false},
        {"AutoRun then marquee",
         [](Xp_ProgressBar &b) {
             b.setAutoRun(true);
             b.setStyle(1);
         },
         true},
        {"marquee then AutoRun",
         [](Xp_ProgressBar &b) {
             b.setStyle(1);
             b.setAutoRun(true);
         },
         true},
        {"back to continuous",
         [](Xp_ProgressBar &b) {
             b.setStyle(1);
             b.setAutoRun(true);
             b.setStyle(2);
         },
         false},
        {"AutoRun cleared",
         [](Xp_ProgressBar &b) {
             b.setStyle(1);
             b.setAutoRun(true);
             b.setAutoRun(false);
         },
         false},
        {"other style numbers",
         [](Xp_ProgressBar &b) {
             b.setAutoRun(true);
             b.setStyle(3);
         },
         false},
        {"stored marquee with AutoRun waits for a setter",
         [](Xp_ProgressBar &b) {
             b.ReadProperties(vb::PropertyBag{{"Style", 1}, {"Auto", true}});
         },
         false},
    };
    // The timer runs only while the style is 1 and AutoRun is on, in either order. Style 3 does
    // not count, and ReadProperties alone never starts the timer.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = makeBar<Xp_ProgressBar>();
        c.steps(*bar);
        EXPECT_EQ(bar->TimerEnabled(), c.running);
        // Interval keeps its default of 100 in every case.
        EXPECT_EQ(bar->Interval(), 100);
    }
}

TEST(Xp_ProgressBar, MarqueeAtMaxShowsAnEmptyBarAndOtherwiseABlockWithItsTrail)
{
    auto bar = makeBar<Xp_ProgressBar>();
    // Style 1 is the marquee. Before any value is set, the track is empty.
    bar->setStyle(1);
    EXPECT_TRUE(paintedRuns(bar->surface()).isEmpty());
    bar->setValue(50);
    // Trail tile at 4..19, block tile (read 2 pixels past its 8) at 20..29.
    EXPECT_EQ(paintedRuns(bar->surface()), (Runs{{4, 29}}));
    bar->setValue(100);
    EXPECT_TRUE(paintedRuns(bar->surface()).isEmpty());
    // A value at Max also puts the marquee back to position 4.
    EXPECT_EQ(bar->MarqueePosition(), 4);
}

TEST(Xp_ProgressBar, MarqueeRunsFivePixelsATickAndBouncesAtBothEnds)
{
    // At 101 pixels the block reaches the right end exactly (69 + 32 = W).
    for (int width : {100, 101}) {
        SCOPED_TRACE(width);
        auto bar = std::make_unique<Xp_ProgressBar>();
        bar->resize(width, Height);
        bar->setStyle(1);
        bar->setValue(50);

        // Where the block is painted after each tick, and which way it runs.
        QList<int> expectedStart;
        QList<int> expectedDirection;
        // The block runs right from 9 to 69 in steps of 5, then back down to 4, then right again.
        // The end positions 69 and 4 each appear twice: once arriving, once leaving the other way.
        for (int p = 9; p <= 69; p += 5)
            expectedStart.append(p), expectedDirection.append(1);
        for (int p = 69; p >= 4; p -= 5)
            expectedStart.append(p), expectedDirection.append(-1);
        for (int p = 4; p <= 14; p += 5)
            expectedStart.append(p), expectedDirection.append(1);

        QList<int> start;
        QList<int> direction;
        for (int tick = 0; tick < expectedStart.size(); ++tick) {
            bar->Timer1_Timer();
            const Runs runs = paintedRuns(bar->surface());
            ASSERT_EQ(runs.size(), 1) << "tick " << tick;
            // Block and trail always span 26 columns, 25 between the first and last, at both
            // widths.
            EXPECT_EQ(runs[0].second - runs[0].first, 25) << "tick " << tick;
            start.append(runs[0].first);
            // The trail is paler than the block: on the left running right, on the right running left.
            const int paleLeft = whiteness(bar->surface().pixel(runs[0].first, MiddleRow)) -
                                 whiteness(bar->surface().pixel(runs[0].second, MiddleRow));
            // The paler end is the trail, so a paler left end means the block is running right.
            direction.append(paleLeft > 0 ? 1 : -1);
        }
        EXPECT_EQ(start, expectedStart);
        EXPECT_EQ(direction, expectedDirection);
    }
}

TEST(Xp_ProgressBar, MarqueeTickAfterMaxDroppedBelowValueShowsTheEmptyBar)
{
    auto bar = makeBar<Xp_ProgressBar>();
    bar->setStyle(1);
    bar->setValue(50);
    bar->Timer1_Timer();
    bar->Timer1_Timer();
    ASSERT_FALSE(paintedRuns(bar->surface()).isEmpty());
    // Lowering Max to 40 does not redraw at once. The next tick sees Value 50 above Max, clears
    // the track and resets the position to 4.
    bar->setMax(40);
    bar->Timer1_Timer();
    EXPECT_TRUE(paintedRuns(bar->surface()).isEmpty());
    EXPECT_EQ(bar->MarqueePosition(), 4);
}

TEST(Xp_ProgressBar, TinyBarsDrawWithoutFault)
{
    // Includes a 0 x 0 bar and bars too small for the frame. Each gets every style, several values
    // and 30 ticks, and its surface must match the widget size, or be 0 x 0 when the size is
    // empty.
    for (QSize size : {QSize(0, 0), QSize(1, 1), QSize(5, 4), QSize(12, 6), QSize(40, 3)}) {
        for (int style : {0, 1, 2}) {
            Xp_ProgressBar bar;
            bar.resize(size);
            bar.setStyle(style);
            for (int value : {0, 1, 50, 99, 100})
                bar.setValue(value);
            for (int tick = 0; tick < 30; ++tick)
                bar.Timer1_Timer();
            EXPECT_EQ(bar.surface().size(), size.isEmpty() ? QSize(0, 0) : size);
        }
    }
}

TEST(Xp_ProgressBar, HiddenBarLaysItselfOutBeforeDrawingAndKeepsItWhenShown)
{
    QWidget host;
    // The bar is given a host that stays hidden while the value is set. Drawing must still lay out
    // the surface at the bar's own size.
    auto *bar = new Xp_ProgressBar(&host);
    bar->resize(Width, Height);
    bar->setStyle(2);
    bar->setValue(100);
    EXPECT_EQ(paintedRuns(bar->surface()), (Runs{{3, 95}}));
    host.show();
    EXPECT_EQ(paintedRuns(bar->surface()), (Runs{{3, 95}}));
    // A resize repaints the frame with an empty track at the new width, dropping the earlier fill.
    bar->resize(60, Height);
    EXPECT_TRUE(paintedRuns(bar->surface()).isEmpty());
    EXPECT_EQ(bar->surface().width(), 60);
}

// ---- Stored properties ----

TEST(Xp_ProgressBar, DefaultsAreNotStored)
{
    auto bar = makeBar<Xp_ProgressBar>();
    // Going to marquee and back, and setting Interval to its default of 100, leaves nothing to
    // store.
    bar->setStyle(1);
    bar->setStyle(0);
    bar->setInterval(100);
    vb::PropertyBag bag;
    bar->WriteProperties(bag);
    EXPECT_TRUE(bag.values().isEmpty());
}

TEST(Xp_ProgressBar, StoredPropertiesRoundTrip)
{
    auto bar = makeBar<Xp_ProgressBar>();
    bar->setMax(500);
    bar->setMin(5);
    bar->setValue(20);
    bar->setAutoRun(true);
    bar->setInterval(250);
    bar->setStyle(1);
    bar->setProgressLook(6);
    vb::PropertyBag bag;
    bar->WriteProperties(bag);
    // All seven properties differ from their defaults here, so all seven are stored.
    EXPECT_EQ(bag.values().keys(), (QStringList{"Auto", "Interval", "Max", "Min", "ProgressLook", "Style", "Value"}));

    auto loaded = makeBar<Xp_ProgressBar>();
    loaded->ReadProperties(bag);
    EXPECT_EQ(loaded->Min(), 5);
    EXPECT_EQ(loaded->Max(), 500);
    EXPECT_EQ(loaded->Value(), 20);
    EXPECT_TRUE(loaded->AutoRun());
    EXPECT_EQ(loaded->Interval(), 250);
    EXPECT_EQ(loaded->Style(), 1);
    EXPECT_EQ(loaded->ProgressLook(), 6);
    // Loading sets the marquee direction to 1 and does not start the timer, even with style 1 and
    // AutoRun on.
    EXPECT_EQ(loaded->MarqueeDirection(), 1);
    EXPECT_FALSE(loaded->TimerEnabled());

    vb::PropertyBag again;
    loaded->WriteProperties(again);
    EXPECT_EQ(again.values(), bag.values());
}

TEST(Xp_ProgressBar, StoredLookIsLoadedWithItsTiles)
{
    auto reference = makeBar<Xp_ProgressBar>();
    reference->setProgressLook(7);
    reference->setValue(100);

    auto loaded = makeBar<Xp_ProgressBar>();
    // Reading ProgressLook 7 must load that look's tiles, so the next setValue draws exactly like
    // a bar given the look through setProgressLook.
    loaded->ReadProperties(vb::PropertyBag{{"ProgressLook", 7}});
    loaded->setValue(100);
    EXPECT_EQ(loaded->surface(), reference->surface());
}

TEST(Xp_ProgressBar, StoredRangeIsTakenWithoutMessages)
{
    auto bar = makeBar<Xp_ProgressBar>();
    // ReadProperties takes an inverted range of Min 30 and Max 20 without any message box.
    bar->ReadProperties(vb::PropertyBag{{"Min", 30}, {"Max", 20}, {"Value", 25}});
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
    EXPECT_EQ(bar->Min(), 30);
    EXPECT_EQ(bar->Max(), 20);
    bar->setValue(25);
    // With the range inverted, 25 ends up stored as 30, so Min is the bound that wins.
    EXPECT_EQ(bar->Value(), 30);
}

// ---- Mouse ----

TEST(Xp_ProgressBar, MouseEventsComeInTheControlsPixels)
{
    QWidget host;
    host.resize(300, 100);
    auto *bar = new Xp_ProgressBar(&host);
    // The bar sits at 40,30 inside the host. The expected coordinates stay those of the bar
    // itself, not the host.
    bar->setGeometry(40, 30, Width, Height);
    QStringList events;
    auto record = [&events](const char *what) {
        return [&events, what](int button, int shift, int x, int y) {
            events.append(QStringLiteral("%1 %2 %3 %4,%5").arg(what).arg(button).arg(shift).arg(x).arg(y));
        };
    };
    QObject::connect(bar, &Xp_ProgressBarBase::MouseDown, record("down"));
    QObject::connect(bar, &Xp_ProgressBarBase::MouseMove, record("move"));
    QObject::connect(bar, &Xp_ProgressBarBase::MouseUp, record("up"));

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 6), bar->mapToGlobal(QPointF(12, 6)), Qt::RightButton,
                      Qt::RightButton, Qt::ShiftModifier);
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 7), bar->mapToGlobal(QPointF(20, 7)), Qt::NoButton, Qt::RightButton,
                     Qt::ControlModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(21, 8), bar->mapToGlobal(QPointF(21, 8)), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &press);
    QCoreApplication::sendEvent(bar, &move);
    QCoreApplication::sendEvent(bar, &release);
    // Right button reads as 2, Shift as 1, Control as 2 and no key as 0. The move reports the
    // button still held.
    EXPECT_EQ(events, (QStringList{"down 2 1 12,6", "move 2 2 20,7", "up 2 0 21,8"}));
}

TEST(Xp_ProgressBar, ReadingStoredPropertiesTurnsTheMarqueeRight)
{
    auto bar = makeBar<Xp_ProgressBar>();
    bar->setStyle(1);
    bar->setValue(50);
    // Ticks until the marquee has bounced off the right end and runs left.
    while (bar->MarqueeDirection() == 1)
        bar->Timer1_Timer();
    bar->ReadProperties(vb::PropertyBag{{"Style", 1}, {"Value", 50}});
    // Reading stored properties sets the direction back to 1, running right.
    EXPECT_EQ(bar->MarqueeDirection(), 1);
}
