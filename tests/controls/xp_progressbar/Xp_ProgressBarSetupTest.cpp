/*
 * Tests the setup build of the XP-style progress bar: its defaults, its style setter, its own
 * marquee stepping and which properties it stores. It also checks that its frame and fill match
 * the monitor build pixel for pixel. makeSetupBar sizes each bar to the probe's 17-pixel height,
 * so paintedRuns can read the track at the middle row. Painting happens on setValue, so most
 * checks set a value before reading the surface.
 */
#include "controls/xp_progressbar/Xp_ProgressBarSetup.h"
#include "controls/xp_progressbar/Xp_ProgressBar.h"
#include "tests/controls/xp_progressbar/TrackProbe.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace trackprobe;

namespace {

std::unique_ptr<Xp_ProgressBarSetup> makeSetupBar(int width = Width)
{
    auto bar = std::make_unique<Xp_ProgressBarSetup>();
    bar->resize(width, Height);
    return bar;
}

} // namespace

TEST(Xp_ProgressBarSetup, StartsAtZero)
{
    // Unlike the monitor bar, which starts at Value 100, the setup bar starts at 0 with an empty
    // track.
    auto bar = makeSetupBar();
    EXPECT_EQ(bar->Value(), 0);
    EXPECT_EQ(bar->Min(), 0);
    EXPECT_EQ(bar->Max(), 100);
    EXPECT_EQ(bar->Style(), 0);
    EXPECT_TRUE(paintedRuns(bar->surface()).isEmpty());
}

TEST(Xp_ProgressBarSetup, StyleIsStoredWithoutRedrawing)
{
    auto bar = makeSetupBar();
    bar->setValue(50);
    const QImage before = bar->surface().copy();
    QStringList changed;
    QObject::connect(bar.get(), &Xp_ProgressBarBase::PropertyChanged,
                     [&changed](const QString &name) { changed.append(name); });
    // Only the name "Style" is reported. The surface keeps the segmented picture until the next
    // setValue repaints it in the new style.
    bar->setStyle(Xp_ProgressBarBase::Continuous);
    EXPECT_EQ(changed, QStringList{"Style"});
    EXPECT_EQ(bar->surface(), before);
    bar->setValue(50);
    EXPECT_EQ(paintedRuns(bar->surface()), (Runs{{3, 46}}));
}

TEST(Xp_ProgressBarSetup, SameFrameAndFillAsTheMonitorBuild)
{
    Xp_ProgressBar monitor;
    monitor.resize(Width, Height);
    auto setup = makeSetupBar();
    // Looks 0, 1 and 5 with styles 0 and 2. Values fall from 100 to 0, so each redraw must also
    // empty the track behind the fill.
    for (int look : {0, 1, 5}) {
        monitor.setProgressLook(look);
        setup->setProgressLook(look);
        for (int style : {0, 2}) {
            monitor.setStyle(style);
            setup->setStyle(style);
            for (int value : {100, 37, 0}) {
                monitor.setValue(value);
                setup->setValue(value);
                EXPECT_EQ(setup->surface(), monitor.surface()) << look << " " << style << " " << value;
            }
        }
    }
}

TEST(Xp_ProgressBarSetup, MarqueeStepsRightOnEachValueAndStartsAgainAtTheLeft)
{
    // At width 40 the tiles walk off the right end within the listed steps: one step shows an
    // empty track, then the tiles restart at column 2.
    auto bar = makeSetupBar(40);
    bar->setStyle(Xp_ProgressBarBase::Marquee);
    // Three half-width tiles 5 pixels apart; those that would reach the end are left out.
    const QList<Runs> expected = {
        {{4, 7}, {9, 12}, {14, 17}},
        {{9, 12}, {14, 17}, {19, 22}},
        {{14, 17}, {19, 22}, {24, 27}},
        {{19, 22}, {24, 27}, {29, 32}},
        {{24, 27}, {29, 32}},
        {{29, 32}, {34, 37}},
        {{34, 37}},
        {},
        {{2, 5}, {7, 10}, {12, 15}},
        {{7, 10}, {12, 15}, {17, 20}},
    };
    bar->show();
    // The surface right after show holds only the frame. It is the reference for checking the two
    // left columns below.
    const QImage frameOnly = bar->surface().copy();
    ASSERT_EQ(frameOnly.size(), QSize(40, Height));
    for (int step = 0; step < expected.size(); ++step) {
        // The value only alternates between 10 and 11. Each call advances the tiles one step,
        // whatever the number.
        bar->setValue(step % 2 ? 10 : 11);
        EXPECT_EQ(paintedRuns(bar->surface()), expected[step]) << "step " << step;
        // The frame's left edge is never painted over, also when the block starts again at 2.
        EXPECT_EQ(bar->surface().copy(0, 0, 2, Height), frameOnly.copy(0, 0, 2, Height)) << "step " << step;
    }
}

TEST(Xp_ProgressBarSetup, MarqueeTilesFadeInTowardsTheBlock)
{
    auto bar = makeSetupBar();
    bar->setStyle(Xp_ProgressBarBase::Marquee);
    // One setValue leaves three tiles at 4, 9 and 14, the palest first.
    bar->setValue(10);
    const QImage &s = bar->surface();
    EXPECT_GT(whiteness(s.pixel(4, MiddleRow)), whiteness(s.pixel(9, MiddleRow)));
    EXPECT_GT(whiteness(s.pixel(9, MiddleRow)), whiteness(s.pixel(14, MiddleRow)));
}

TEST(Xp_ProgressBarSetup, MarqueeValueAtMaxShowsTheEmptyBar)
{
    auto bar = makeSetupBar();
    bar->setStyle(Xp_ProgressBarBase::Marquee);
    // Two steps move the tiles off their start, so the reset to 4 below is observable.
    bar->setValue(10);
    bar->setValue(20);
    ASSERT_FALSE(paintedRuns(bar->surface()).isEmpty());
    // A value at Max clears the track and puts the marquee position back to 4.
    bar->setValue(100);
    EXPECT_TRUE(paintedRuns(bar->surface()).isEmpty());
    EXPECT_EQ(bar->MarqueePosition(), 4);
}

TEST(Xp_ProgressBarSetup, StoredPropertiesHaveTheirOwnDefaults)
{
    auto bar = makeSetupBar();
    vb::PropertyBag bag;
    // An untouched bar writes nothing. Only values that differ from the setup bar's defaults are
    // stored, listed by key in alphabetical order.
    bar->WriteProperties(bag);
    EXPECT_TRUE(bag.values().isEmpty());

    bar->setValue(100);
    bar->setStyle(2);
    bar->setProgressLook(1);
    bar->WriteProperties(bag);
    EXPECT_EQ(bag.values().keys(), (QStringList{"ProgressLook", "Style", "Value"}));
    EXPECT_EQ(bag.ReadProperty("Value").toInt(), 100);

    auto loaded = makeSetupBar();
    // Auto is read but is not written back afterwards. Value, absent from the bag, stays at the
    // default 0.
    loaded->ReadProperties(vb::PropertyBag{{"Max", 99}, {"Style", 2}, {"ProgressLook", 1}, {"Auto", true}});
    EXPECT_EQ(loaded->Value(), 0);
    EXPECT_EQ(loaded->Max(), 99);
    EXPECT_EQ(loaded->Style(), 2);
    EXPECT_EQ(loaded->ProgressLook(), 1);
    vb::PropertyBag again;
    loaded->WriteProperties(again);
    EXPECT_EQ(again.values().keys(), (QStringList{"Max", "ProgressLook", "Style"}));
}

TEST(Xp_ProgressBarSetup, TotalBarStoredWithMaximum99ShowsFullFrom99)
{
    auto bar = makeSetupBar();
    // With Max read as 99, a value of 99 already fills the track to column 95. The 100 below is
    // clamped to 99 and leaves the picture unchanged.
    bar->ReadProperties(vb::PropertyBag{{"Max", 99}, {"Style", 2}, {"ProgressLook", 1}});
    bar->setValue(99);
    const Runs full = paintedRuns(bar->surface());
    EXPECT_EQ(full, (Runs{{3, 95}}));
    bar->setValue(100);
    EXPECT_EQ(bar->Value(), 99);
    EXPECT_EQ(paintedRuns(bar->surface()), full);
}
