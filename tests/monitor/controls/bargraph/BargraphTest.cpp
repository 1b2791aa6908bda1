/*
 * Exercises the Bargraph meter through its setters, its layout calls and the mouse events it
 * relays, checking which bars are lit, the bars' geometry in twips, the clipping region it keeps
 * in host-window pixels, and its stored property bag. The fixture builds a meter in a throwaway
 * host from a design bag, then places and colours it. TearDown destroys the host and compares the
 * live region count with the count taken before SetUp, so every fixture test also checks that no
 * region leaked or was freed twice. The helpers read the region back through gdi::regionData, list
 * lit bars, and send synthetic mouse events. The BargraphProperties tests build their own meters
 * and skip the fixture.
 */
#include "monitor/controls/bargraph/Bargraph.h"

#include "platform/gdi/SystemMetrics.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The value has its high bit set, so it is written as an unsigned literal and cast to a signed
// int32. The tests expect it as the meter's default BackColor after an empty bag is loaded.
constexpr std::int32_t ButtonFace = static_cast<std::int32_t>(0x8000000Fu);
// Colours keep red in the low byte: the screen test expects Red to show as (255, 0, 0) and Navy as
// (0, 0, 128).
constexpr std::int32_t Red = 0x0000FF;
constexpr std::int32_t Navy = 0x800000;

// The offset of every meter region: the meter's place in its host plus the
// host window's frame (4 pixels) and caption.
QPoint hostOffset(int leftPixels, int topPixels)
{
    // At 15 twips per pixel, the fixture's meter at (1500, 300) twips sits at (100, 20) pixels, so
    // hostOffset(100, 20) gives x = 104 and y = 24 plus the caption height.
    return {leftPixels + 4, topPixels + GetSystemMetrics(SM_CYCAPTION) + 4};
}

// Counts a signal's emissions (and keeps the names PropertyChanged reports).
struct Counter {
    int count = 0;
    QStringList names;
    void clear()
    {
        count = 0;
        names.clear();
    }
};

// The lambda takes no arguments, so it connects to any signal whatever its parameters. It keeps a
// reference, so the counter must outlive every emission it is meant to count.
template <typename Signal> void countInto(Bargraph *meter, Signal signal, Counter &counter)
{
    QObject::connect(meter, signal, [&counter] { ++counter.count; });
}

QRegion regionOf(const Bargraph &meter)
{
    // regionData yields an empty optional when the handle is not live. value_or then lets the test
    // go on with an empty region after the failed expectation.
    const auto region = gdi::regionData(meter.hRgn());
    EXPECT_TRUE(region.has_value()) << "the meter's region handle is not live";
    return region.value_or(QRegion());
}

// A bar counts as lit when it has the meter's ForeColor and is opaque (BackStyle 1). Right after
// setForeColor every bar matches, because that setter paints them all.
std::vector<int> litBars(const Bargraph &meter)
{
    std::vector<int> lit;
    for (int i = 0; i < meter.Label1Count(); ++i) {
        const BarLabel *bar = meter.Label1(i);
        if (bar->BackColor() == meter.ForeColor() && bar->BackStyle() == 1)
            lit.push_back(i);
    }
    return lit;
}

// Half-open: range(15, 20) is {15, 16, 17, 18, 19}, and range(0, 0) is empty.
std::vector<int> range(int from, int to)
{
    std::vector<int> r;
    for (int i = from; i < to; ++i)
        r.push_back(i);
    return r;
}

// A column meter as the main window has them: no frame border, no bar
// borders, filling from the bottom; 20 bars of 10 pixels (150 twips) in a
// control 300 x 3000 twips at (1500, 300) twips in its host.
class BargraphTest : public ::testing::Test {
protected:
    // The count is taken before the meter exists, so TearDown's comparison covers the meter's own
    // region. Move comes after ReadProperties so the bars are laid out in the final 300 x 3000
    // twips; the colours are set last.
    void SetUp() override
    {
        liveBefore = gdi::liveRegionCount();
        host = std::make_unique<QWidget>();
        meter = new Bargraph(host.get());
        meter->UserControl_ReadProperties(design);
        meter->Move(1500, 300, 300, 3000);
        meter->setForeColor(Red);
        meter->setBackColor(Navy);
    }

    void TearDown() override
    {
        // Destroying the host destroys its child meter, which has to release its region before the
        // count is compared.
        host.reset();
        EXPECT_EQ(gdi::liveRegionCount(), liveBefore) << "regions leaked or were freed by someone else";
    }

    // RightToLeft true is what makes a column fill from its highest-numbered, lowest bars.
    vb::PropertyBag design{{"BorderStyle", 0}, {"ForeBorderStyle", 0}, {"RightToLeft", true}};
    std::unique_ptr<QWidget> host;
    // Owned by host through Qt parenting; RegionIsFreedWithTheMeter deletes it by hand to watch
    // its region go.
    Bargraph *meter = nullptr;
    std::size_t liveBefore = 0;
};

TEST_F(BargraphTest, LitBarCountFollowsValueOverSpanRoundingHalvesToEven)
{
    struct Case {
        int min, max, value, lit;
    };
    // Expected lit count n = Bars × Value / (Max − Min), rounded half to even: 0..8 at value 1
    // gives 20/8 = 2.5, so 2 bars; at value 3 it gives 7.5, so 8 bars. Min is not subtracted, so
    // 50..150 at value 40 gives 20 × 40 / 100 = 8. A negative n leaves 20 + n lit (−10 gives n =
    // −2, so 18), and n is held within 0..20.
    const Case cases[] = {
        {0, 100, 50, 10},   {0, 100, 100, 20}, {0, 100, 250, 20}, {0, 100, 0, 0}, {0, 8, 1, 2}, // n = 2.5
        {0, 8, 3, 8},                                                                           // n = 7.5
        {10, 10, 10, 0},    {10, 10, 11, 20}, // an empty span: all or nothing
        {50, 150, 100, 20}, {50, 150, 40, 8}, // Min enters through the span only
        {0, 100, -10, 18},                    // n = -2 counts back from the full meter
        {0, 100, -500, 0},
    };
    // Left to right, the lit bars are always 0..n−1, so every case compares against range(0, lit).
    meter->setRightToLeft(false);
    for (const Case &c : cases) {
        meter->setMin(c.min);
        meter->setMax(c.max);
        meter->setValue(c.value);
        EXPECT_EQ(litBars(*meter), range(0, c.lit)) << c.min << ".." << c.max << " value " << c.value;
    }
}

TEST_F(BargraphTest, RightToLeftLightsTheBottomBarsOfAColumn)
{
    // Value 25 gives n = 5, so the last five bars, 15..19, are lit.
    meter->setValue(25);
    EXPECT_EQ(litBars(*meter), range(15, 20));
    // The lit bars are the lowest ones on screen.
    EXPECT_GT(meter->Label1(15)->Top(), meter->Label1(14)->Top());
    // With no border, the last bar ends exactly on the 3000-twip bottom edge of the control.
    EXPECT_FLOAT_EQ(meter->Label1(19)->Top() + meter->Label1(19)->Height(), 3000);

    meter->setRightToLeft(false);
    // Changing the direction alone does not relight the bars: the old lit set stays until the next
    // setValue.
    EXPECT_EQ(litBars(*meter), range(15, 20)) << "takes effect at the next Value set";
    meter->setValue(25);
    EXPECT_EQ(litBars(*meter), range(0, 5));
}

TEST_F(BargraphTest, UnlitBarsTakeTheUnlitStyleAndColour)
{
    // With ForeStyle 0, unlit bars become transparent and take the meter's BackColor.
    meter->setForeStyle(0);
    meter->setValue(50);
    const BarLabel *unlit = meter->Label1(0);
    EXPECT_EQ(unlit->BackStyle(), 0);
    EXPECT_EQ(unlit->BackColor(), Navy);
    EXPECT_EQ(meter->BackStyle(), 1) << "ForeStyle leaves the frame's fill style alone";
}

TEST_F(BargraphTest, RegionHoldsTheLitBarsInHostWindowCoordinates)
{
    Counter changes;
    countInto(meter, &Bargraph::Change, changes);
    // Value 50 lights 10 bars of 150 twips (10 pixels) each; right to left, those are bars 10..19,
    // the lower half of the 20 x 200 pixel column.
    meter->setValue(50);
    const QPoint offset = hostOffset(100, 20);
    EXPECT_EQ(offset.x(), 104);
    // Bars 10..19 lit: pixels 100..199 of a 20 pixel wide column.
    EXPECT_EQ(regionOf(*meter), QRegion(0, 100, 20, 100).translated(offset));
    EXPECT_EQ(changes.count, 1);

    meter->setValue(0);
    EXPECT_NE(meter->hRgn(), 0u) << "an empty region is still a region";
    EXPECT_TRUE(regionOf(*meter).isEmpty());
    // Setting the same value again still emits Change: 1 + 1 + 1 = 3 emissions.
    meter->setValue(0);
    EXPECT_EQ(changes.count, 3) << "Change on every set, also of the same value";

    // The same value again, then in bars laid out anew: the region follows
    // the bars where they are now.
    meter->setValue(50);
    EXPECT_EQ(regionOf(*meter), QRegion(0, 100, 20, 100).translated(offset));
    // The frame is stretched to 4000 twips and the bars are laid out again, so the expected region
    // is rebuilt from each lit bar's twip rectangle, divided by 15 and rounded to pixels.
    meter->Label2()->Move(0, 0, 300, 4000);
    meter->BarAlignment();
    meter->setValue(50);
    QRegion expected;
    for (const int i : litBars(*meter)) {
        const BarLabel *bar = meter->Label1(i);
        expected += QRect(int(std::nearbyint(bar->Left() / 15)), int(std::nearbyint(bar->Top() / 15)),
                          int(std::nearbyint(bar->Width() / 15)), int(std::nearbyint(bar->Height() / 15)));
    }
    EXPECT_EQ(litBars(*meter).size(), 10u);
    EXPECT_EQ(regionOf(*meter), expected.translated(offset));
    // Guards against a region that merely repeats the old layout.
    EXPECT_NE(expected, QRegion(0, 100, 20, 100));
}

TEST_F(BargraphTest, LayoutBuildsTheRegionOfAllBars)
{
    // A layout call puts every bar in the region, the whole 20 x 200 pixel column, whatever the
    // value lit before.
    meter->setValue(10);
    meter->BarAlignment();
    EXPECT_EQ(regionOf(*meter), QRegion(0, 0, 20, 200).translated(hostOffset(100, 20)));
}

TEST_F(BargraphTest, BorderedMeterRegionIsTheWholeFrame)
{
    // With a border, the region is the whole control and no longer follows the value.
    meter->setBorderStyle(1);
    const QRegion frame = QRegion(0, 0, 20, 200).translated(hostOffset(100, 20));
    EXPECT_EQ(regionOf(*meter), frame);
    for (int value : {0, 37, 100}) {
        meter->setValue(value);
        EXPECT_EQ(regionOf(*meter), frame) << value;
    }
    // The border leaves 30 twips on every side.
    EXPECT_FLOAT_EQ(meter->Label1(0)->Left(), 30);
    EXPECT_FLOAT_EQ(meter->Label1(0)->Top(), 30);
    // The width follows from the 30-twip inset: 300 − 2 × 30 = 240 twips.
    EXPECT_FLOAT_EQ(meter->Label1(0)->Width(), 240);
}

TEST_F(BargraphTest, OverlappingLitBarsDropOutOfTheRegion)
{
    // 20 bars in 200 twips: the spacing goes negative and bars overlap.
    meter->Label2()->Move(0, 0, 300, 200);
    // Solving 20h + 19s = 200 with s = −5 gives h = 14.75 twips, so bar i starts at 9.75i twips
    // and each bar rounds to about one pixel row.
    meter->BarAlignment();
    EXPECT_EQ(meter->BarSpacing(), -5);
    meter->setValue(100);
    QRegion expected;
    for (int i = 0; i < 20; ++i) {
        const int top = static_cast<int>(std::nearbyint(meter->Label1(i)->Top() / 15.0));
        // XOR models the expected region: where two lit bars round to the same pixel row they
        // cancel, and that row drops out.
        expected = expected.xored(QRegion(0, top, 20, 1));
    }
    EXPECT_EQ(regionOf(*meter), expected.translated(hostOffset(100, 20)));
}

TEST_F(BargraphTest, ColumnLayoutLowersATooWideSpacing)
{
    meter->Label2()->Move(0, 0, 300, 2000);
    // With 85 twips of spacing the bars share 2000 − 19 × 85 = 385 twips, which is 19.25 twips
    // each, as the loop checks.
    meter->setBarSpacing(100);
    EXPECT_EQ(meter->BarSpacing(), 85);
    ASSERT_EQ(meter->Label1Count(), 20);
    for (int i : {0, 1, 19}) {
        EXPECT_FLOAT_EQ(meter->Label1(i)->Height(), 19.25f);
        EXPECT_FLOAT_EQ(meter->Label1(i)->Top(), static_cast<float>(i * 385.0 / 20 + i * 85));
        EXPECT_FLOAT_EQ(meter->Label1(i)->Width(), 300);
        EXPECT_FALSE(meter->Label1(i)->isHidden());
    }
}

TEST_F(BargraphTest, RowLayoutAndWidthSnapping)
{
    meter->setAlignment(1);
    // 3100 twips is 206.67 pixels; the meter snaps down to 200 pixels (10 per bar), which is 3000
    // twips.
    meter->setWidth(3100);
    EXPECT_FLOAT_EQ(meter->Width(), 3000) << "a whole number of pixels per bar";
    meter->setBarSpacing(15);
    for (int i : {0, 7, 19}) {
        // Each bar is (3000 − 19 × 15) / 20 = 135.75 twips wide, and bar i starts at i × (135.75 +
        // 15).
        EXPECT_FLOAT_EQ(meter->Label1(i)->Left(), static_cast<float>(i * (3000 - 19 * 15) / 20.0 + i * 15));
        EXPECT_FLOAT_EQ(meter->Label1(i)->Width(), (3000 - 19 * 15) / 20.0f);
        EXPECT_FLOAT_EQ(meter->Label1(i)->Top(), 0);
    }
    meter->setRightToLeft(false);
    // Left to right at value 10, n = 20 × 10 / 100 = 2, so bars 0 and 1 are red and bar 2 is navy.
    meter->setValue(10);
    const BarLabel *first = meter->Label1(0);
    EXPECT_EQ(first->BackColor(), Red);
    EXPECT_EQ(meter->Label1(2)->BackColor(), Navy);
}

TEST_F(BargraphTest, ResizeSnapsAColumnToWholeBarsAndSizesTheFrame)
{
    Counter resizes;
    countInto(meter, &Bargraph::Resize, resizes);
    meter->setBars(30);
    // 2000 twips is 133.3 pixels, which snaps to 120 pixels (4 per bar for 30 bars), that is 1800
    // twips. The frame label is resized to match.
    meter->setHeight(2000);
    EXPECT_FLOAT_EQ(meter->Height(), 1800);
    EXPECT_EQ(meter->height(), 120);
    EXPECT_FLOAT_EQ(meter->Label2()->Height(), 1800);
    EXPECT_FLOAT_EQ(meter->Label2()->Width(), 300);
    EXPECT_GE(resizes.count, 1);

    meter->setHeight(400); // below 30 bars of one pixel
    // 400 twips is 26.7 pixels, fewer than one pixel for each of the 30 bars, so the height snaps
    // to 0.
    EXPECT_FLOAT_EQ(meter->Height(), 0);
}

TEST_F(BargraphTest, ResizeByTheHostLayoutIsHandledToo)
{
    host->show();
    EXPECT_FLOAT_EQ(meter->Height(), 3000) << "showing the host changes nothing";
    // A pixel resize from outside is converted too: 100 pixels is 1500 twips, which gives bars of
    // 1500 / 20 = 75 twips.
    meter->resize(20, 100);
    EXPECT_FLOAT_EQ(meter->Height(), 1500);
    EXPECT_FLOAT_EQ(meter->Label1(19)->Height(), 75);
}

TEST_F(BargraphTest, TooSmallFrameLeavesBarsAndRegionAlone)
{
    meter->setValue(50);
    const HRGN region = meter->hRgn();
    const float top = meter->Label1(5)->Top();
    // A frame 19 twips wide is too narrow for the bars; the layout leaves the old region handle
    // and bar positions in place.
    meter->Label2()->Move(0, 0, 19, 3000);
    meter->BarAlignment();
    EXPECT_EQ(meter->hRgn(), region);
    EXPECT_FLOAT_EQ(meter->Label1(5)->Top(), top);

    // Bars set now cannot be laid out: only bar 0 remains and lighting skips
    // the missing ones.
    meter->setBars(10);
    EXPECT_EQ(meter->Label1Count(), 1);
    meter->setValue(100);
    // Of the ten bars asked for, only bar 0 exists, and value 100 lights it without touching the
    // missing ones.
    EXPECT_EQ(meter->Label1(0)->BackColor(), Red);
}

TEST_F(BargraphTest, BarsSetRebuildsTheBarsAndZeroBarsLightsNothing)
{
    meter->setBars(5);
    EXPECT_EQ(meter->Label1Count(), 5);
    // Five bars share the 3000-twip column: 600 twips each.
    EXPECT_FLOAT_EQ(meter->Label1(4)->Height(), 600);
    meter->setBars(0);
    EXPECT_EQ(meter->Label1Count(), 1) << "bar 0 is never destroyed";
    meter->setValue(100);
    // With zero bars, even a full value lights nothing, so the region is empty.
    EXPECT_TRUE(regionOf(*meter).isEmpty());
}

TEST_F(BargraphTest, BackColorReachesUnlitBarsAtTheNextValueSet)
{
    meter->setValue(50);
    meter->setBackColor(0x00FFFF);
    // The new BackColor reaches the frame at once, but bar 0, unlit under right-to-left at 50,
    // keeps Navy until setValue repaints.
    EXPECT_EQ(meter->Label1(0)->BackColor(), Navy);
    EXPECT_EQ(meter->Label2()->BackColor(), 0x00FFFF);
    meter->setValue(50);
    EXPECT_EQ(meter->Label1(0)->BackColor(), 0x00FFFF);
    EXPECT_EQ(meter->Label1(19)->BackColor(), Red);
}

TEST_F(BargraphTest, ForeColorPaintsEveryBarUntilTheNextValueSet)
{
    meter->setValue(50);
    // setForeColor repaints every bar, so until the next setValue litBars would report all 20.
    meter->setForeColor(0x00FF00);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(meter->Label1(i)->BackColor(), 0x00FF00) << i;
    meter->setValue(50);
    EXPECT_EQ(meter->Label1(0)->BackColor(), Navy);
    EXPECT_EQ(litBars(*meter), range(10, 20));
}

TEST_F(BargraphTest, EverySetterReportsItsProperty)
{
    Counter changed;
    QObject::connect(meter, &Bargraph::PropertyChanged, [&changed](const QString &name) { changed.names << name; });
    const std::vector<std::pair<QString, std::function<void()>>> setters = {
        {"BackColor", [&] { meter->setBackColor(1); }},
        {"Enabled", [&] { meter->setEnabled(false); }},
        {"BackStyle", [&] { meter->setBackStyle(0); }},
        {"BarSpacing", [&] { meter->setBarSpacing(0); }},
        {"BorderStyle", [&] { meter->setBorderStyle(0); }},
        {"Alignment", [&] { meter->setAlignment(0); }},
        {"RightToLeft", [&] { meter->setRightToLeft(true); }},
        {"ToolTipText", [&] { meter->setToolTipText("x"); }},
        {"Value", [&] { meter->setValue(1); }},
        {"Max", [&] { meter->setMax(5); }},
        {"Min", [&] { meter->setMin(1); }},
        {"ForeColor", [&] { meter->setForeColor(2); }},
        {"ForeStyle", [&] { meter->setForeStyle(0); }},
        {"ForeBorderStyle", [&] { meter->setForeBorderStyle(0); }},
        {"Bars", [&] { meter->setBars(20); }},
    };
    for (const auto &[name, set] : setters) {
        changed.clear();
        set();
        // Only the first name reported is checked, so a setter may report further properties after
        // its own.
        ASSERT_FALSE(changed.names.isEmpty()) << name.toStdString();
        EXPECT_EQ(changed.names.first(), name);
    }
    EXPECT_FALSE(meter->Enabled());
    // Enabled() reports the stored flag, while the meter widget itself stays enabled for Qt.
    EXPECT_TRUE(meter->isEnabled()) << "only the frame is disabled";
}

TEST_F(BargraphTest, ThousandValueChangesLeakNoRegion)
{
    meter->setBars(30);
    meter->setHeight(3000);
    for (int i = 0; i < 1000; ++i)
        meter->setValue((i * 37) % 140 - 20);
    // The +1 is the meter's single live region; each value change or layout replaces it rather
    // than adding one.
    EXPECT_EQ(gdi::liveRegionCount(), liveBefore + 1) << "only the meter's own region is live";
    for (int i = 0; i < 50; ++i)
        meter->BarAlignment();
    EXPECT_EQ(gdi::liveRegionCount(), liveBefore + 1);
}

TEST_F(BargraphTest, RegionIsFreedWithTheMeter)
{
    meter->setValue(30);
    const HRGN region = meter->hRgn();
    delete meter;
    // Once the meter is deleted its old handle is no longer live, and DeleteObject on it reports
    // failure with 0.
    EXPECT_FALSE(gdi::regionData(region));
    EXPECT_EQ(DeleteObject(region), 0);
}

// ---- mouse relays ----

void send(QWidget *target, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // A release reports no held buttons. A move reports no button changing state, yet the button
    // stays held, which is why MouseMove reports Button 1.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, pos, target->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                      modifiers);
    QApplication::sendEvent(target, &event);
}

struct MouseRecord {
    // The fields take the names of the signals' parameters.
    std::int16_t Button = 0, Shift = 0;
    float X = 0, y = 0;
};

TEST_F(BargraphTest, MouseOnABarArrivesInTheMetersCoordinates)
{
    MouseRecord down;
    QObject::connect(meter, &Bargraph::MouseDown, [&](std::int16_t &Button, std::int16_t &Shift, float &X, float &y) {
        down = {Button, Shift, X, y};
    });
    // 10 twips below the top of bar 3, 2 pixels in.
    send(meter->Label1(3), QEvent::MouseButtonPress, QPointF(2, 10.0 / 15), Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(down.Button, 2);
    EXPECT_EQ(down.Shift, 1);
    EXPECT_FLOAT_EQ(down.X, 30);
    EXPECT_NEAR(down.y, 3 * meter->Label1(0)->Height() + 10, 1e-3);

    meter->setAlignment(1);
    send(meter->Label1(3), QEvent::MouseButtonPress, QPointF(1, 2), Qt::LeftButton, Qt::ControlModifier);
    // Control maps to Shift 2. In a row the offset moves to X: 1 pixel (15 twips) plus three bar
    // widths, while Y is 2 pixels, 30 twips.
    EXPECT_EQ(down.Shift, 2);
    EXPECT_FLOAT_EQ(down.X, 15 + 3 * meter->Label1(0)->Width());
    EXPECT_FLOAT_EQ(down.y, 30);
}

TEST_F(BargraphTest, MouseOnTheFrameIsRelayedUnchanged)
{
    MouseRecord move;
    QObject::connect(meter, &Bargraph::MouseMove, [&](std::int16_t &Button, std::int16_t &Shift, float &X, float &y) {
        move = {Button, Shift, X, y};
    });
    send(meter->Label2(), QEvent::MouseMove, QPointF(4, 50));
    // The frame sits at (0, 0), so pixel (4, 50) passes through as (60, 750) twips.
    EXPECT_FLOAT_EQ(move.X, 60);
    EXPECT_FLOAT_EQ(move.y, 750);
    EXPECT_EQ(move.Button, 1);
}

TEST_F(BargraphTest, ClicksAndDoubleClicksFromBarsAndFrame)
{
    Counter clicks, doubles, ups;
    countInto(meter, &Bargraph::Click, clicks);
    countInto(meter, &Bargraph::DblClick, doubles);
    countInto(meter, &Bargraph::MouseUp, ups);
    for (QWidget *target : {static_cast<QWidget *>(meter->Label1(7)), static_cast<QWidget *>(meter->Label2())}) {
        clicks.clear();
        doubles.clear();
        send(target, QEvent::MouseButtonPress, QPointF(1, 1));
        send(target, QEvent::MouseButtonRelease, QPointF(1, 1));
        send(target, QEvent::MouseButtonDblClick, QPointF(1, 1));
        send(target, QEvent::MouseButtonRelease, QPointF(1, 1));
        // Per target: the first release makes a Click and the double-click press makes a DblClick.
        // Both releases emit MouseUp, which gives 4 over the two targets.
        EXPECT_EQ(clicks.count, 1);
        EXPECT_EQ(doubles.count, 1);
    }
    EXPECT_EQ(ups.count, 4);
}

TEST_F(BargraphTest, HostMayChangeTheBarsFromABarsMouseEvent)
{
    QObject::connect(meter, &Bargraph::MouseDown,
                     [&](std::int16_t &, std::int16_t &, float &, float &) { meter->setBars(4); });
    // The handler rebuilds the bars while bar 15 is still delivering its event; processEvents then
    // runs anything posted meanwhile while the test is still live.
    send(meter->Label1(15), QEvent::MouseButtonPress, QPointF(1, 1));
    EXPECT_EQ(meter->Label1Count(), 4);
    QApplication::processEvents();
}

// ---- creation and stored properties ----

TEST(BargraphProperties, FreshMeterStoresOnlyItsUnlitStyle)
{
    const std::size_t before = gdi::liveRegionCount();
    {
        QWidget host;
        Bargraph meter(&host);
        meter.UserControl_InitProperties();
        EXPECT_EQ(meter.Label1Count(), 20);
        // After InitProperties the bars start 30 twips in and stand 200 twips apart.
        EXPECT_FLOAT_EQ(meter.Label1(19)->Top(), 30 + 200 * 19);
        EXPECT_EQ(meter.ForeStyle(), 0);
        ASSERT_NE(meter.hRgn(), 0u);
        EXPECT_EQ(*gdi::regionData(meter.hRgn()), QRegion(0, 0, 24, 270).translated(hostOffset(0, 0)));
        vb::PropertyBag bag;
        meter.UserControl_WriteProperties(bag);
        // Only ForeStyle is written, because InitProperties sets it to 0 while the default loaded
        // from an empty bag is 1.
        EXPECT_EQ(bag.values().keys(), QStringList{"ForeStyle"});
        EXPECT_EQ(bag.ReadProperty("ForeStyle").toInt(), 0);
    }
    EXPECT_EQ(gdi::liveRegionCount(), before);
}

TEST(BargraphProperties, LoadingNothingGivesTheDefaults)
{
    QWidget host;
    Bargraph meter(&host);
    meter.UserControl_ReadProperties(vb::PropertyBag());
    EXPECT_EQ(meter.Label1Count(), 20);
    EXPECT_EQ(meter.Value(), 100);
    EXPECT_EQ(meter.Max(), 100);
    EXPECT_EQ(meter.Min(), 0);
    EXPECT_EQ(meter.ForeColor(), 0xFF00);
    EXPECT_EQ(meter.ForeStyle(), 1);
    EXPECT_EQ(meter.BorderStyle(), 1);
    EXPECT_EQ(meter.ForeBorderStyle(), 1);
    EXPECT_EQ(meter.BackColor(), ButtonFace);
    // Loading alone builds no region; one appears with setValue or layout.
    EXPECT_EQ(meter.hRgn(), 0u) << "loading builds no region";
    EXPECT_EQ(litBars(meter), range(0, 20)) << "every bar shows the fore colour until the first Value set";
    // With the default border, bar i starts at i × 4050 / 20 = i × 202.5 twips.
    EXPECT_FLOAT_EQ(meter.Label1(10)->Top(), 10 * 4050.0f / 20);
    vb::PropertyBag written;
    meter.UserControl_WriteProperties(written);
    EXPECT_TRUE(written.values().isEmpty());
}

TEST(BargraphProperties, RoundTripOfEveryStoredProperty)
{
    QWidget host;
    vb::PropertyBag bag;
    {
        Bargraph meter(&host);
        meter.UserControl_InitProperties();
        meter.Move(0, 0, 300, 3000);
        meter.setBackColor(0x123456);
        meter.setEnabled(false);
        meter.setBackStyle(0);
        meter.setBorderStyle(0);
        meter.setAlignment(0);
        meter.setRightToLeft(true);
        meter.setToolTipText("Download = 5 KBps");
        meter.setMax(400);
        meter.setMin(-3);
        meter.setValue(7);
        meter.setForeColor(0x0000FF);
        meter.setForeStyle(1);
        meter.setForeBorderStyle(0);
        meter.setBars(60);
        meter.setBarSpacing(0);
        meter.UserControl_WriteProperties(bag);
    }
    // Of the 15 properties set, ForeStyle 1, BarSpacing 0 and Alignment 0 equal their defaults, so
    // 12 keys are stored.
    EXPECT_EQ(bag.values().size(), 12) << "ForeStyle 1, BarSpacing 0 and Alignment 0 are defaults";
    Bargraph loaded(&host);
    loaded.UserControl_ReadProperties(bag);
    EXPECT_EQ(loaded.BackColor(), 0x123456);
    EXPECT_FALSE(loaded.Enabled());
    EXPECT_EQ(loaded.BackStyle(), 0);
    EXPECT_EQ(loaded.BorderStyle(), 0);
    EXPECT_TRUE(loaded.RightToLeft());
    EXPECT_EQ(loaded.ToolTipText(), "Download = 5 KBps");
    EXPECT_EQ(loaded.Value(), 7);
    EXPECT_EQ(loaded.Max(), 400);
    EXPECT_EQ(loaded.Min(), -3);
    EXPECT_EQ(loaded.ForeColor(), 0x0000FF);
    EXPECT_EQ(loaded.ForeStyle(), 1);
    EXPECT_EQ(loaded.ForeBorderStyle(), 0);
    EXPECT_EQ(loaded.Bars(), 60);
    EXPECT_EQ(loaded.Label1Count(), 60);
    vb::PropertyBag again;
    loaded.UserControl_WriteProperties(again);
    EXPECT_EQ(again.values(), bag.values());
}

TEST(BargraphProperties, FloatingWindowMeterShowsOnlyItsLitBars)
{
    QWidget host;
    Bargraph meter(&host);
    meter.UserControl_ReadProperties({{"Bars", 60},
                                      {"BackStyle", 0},
                                      {"BorderStyle", 0},
                                      {"RightToLeft", true},
                                      {"ForeStyle", 0},
                                      {"ForeBorderStyle", 0},
                                      {"Value", 0}});
    // 120 x 3600 twips at (80, 360) is an 8 x 240 pixel column at (5, 24). Value 50 lights 30 of
    // 60 bars, the lower half, pixels 120..239.
    meter.Move(80, 360, 120, 3600);
    meter.setValue(50);
    EXPECT_EQ(litBars(meter), range(30, 60));
    EXPECT_EQ(meter.Label1(0)->BackStyle(), 0);
    EXPECT_EQ(*gdi::regionData(meter.hRgn()), QRegion(0, 120, 8, 120).translated(hostOffset(5, 24)));
}

TEST(BargraphProperties, OutOfRangeStoredValuesAreClamped)
{
    QWidget host;
    Bargraph meter(&host);
    // Values out of range are held to their type's limits (70000 to 32767, 5e9 to INT32_MAX), and
    // text that is not a number reads as 0.
    meter.UserControl_ReadProperties({{"Alignment", 70000}, {"Max", 5'000'000'000LL}, {"Bars", "abc"}});
    EXPECT_EQ(meter.Alignment(), 32767);
    EXPECT_EQ(meter.Max(), INT32_MAX);
    EXPECT_EQ(meter.Bars(), 0);
    meter.setValue(5);
    // Bars 0 leaves only bar 0, as in BarsSetRebuildsTheBarsAndZeroBarsLightsNothing.
    EXPECT_EQ(meter.Label1Count(), 1);
}

TEST(BargraphProperties, DebugLogLines)
{
    QStringList lines;
    {
        QWidget host;
        Bargraph meter(&host);
        meter.setDebugLog([&](const QString &text) { lines << text; });
        meter.UserControl_ReadProperties(vb::PropertyBag());
        meter.Move(0, 0, 300, 3000);
    }
    EXPECT_EQ(lines, (QStringList{"Bar Properties", "Bar Init Create", "Bar Resize", "Bar Align"}));
}

} // namespace

// The meter paints its bars itself: a new value must reach the window's
// picture (what the screen shows), for the bars it lights and those it darkens.
TEST_F(BargraphTest, ANewValueReachesTheScreen)
{
    // In host pixels the meter column spans x 100..119 and starts at y 20, so shownAt samples x
    // 110 at meter row y.
    host->resize(200, 260);
    host->show();
    const auto shownAt = [&](int y) {
        QCoreApplication::processEvents();
        const QImage screen = host->screen()->grabWindow(host->winId()).toImage();
        return screen.pixelColor(110, 20 + y);
    };
    const QColor red(255, 0, 0), navy(0, 0, 128);
    meter->setValue(50); // bars 10..19: pixels 100..199 of the column
    EXPECT_EQ(shownAt(120), red);
    EXPECT_EQ(shownAt(170), red);
    EXPECT_EQ(shownAt(50), navy);
    // Value 25 lights only bars 15..19, pixels 150..199, so row 120 must go dark while row 170
    // stays lit.
    meter->setValue(25); // bars 15..19
    EXPECT_EQ(shownAt(120), navy);
    EXPECT_EQ(shownAt(170), red);
    meter->setValue(100);
    EXPECT_EQ(shownAt(50), red);
}
