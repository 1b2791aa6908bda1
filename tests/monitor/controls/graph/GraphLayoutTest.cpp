/*
 * Checks the graph control's layout through GraphFixture: a graph is built at a given pixel size,
 * and the positions of its labels, side strips and two pages are compared with twip arithmetic at
 * 15 twips per pixel. Values are rounded to whole pixels by toPx and turned back into twips, so
 * the expectations match what the widgets can hold. The remaining tests change Max, Min, Length or
 * size mid-run, and check the data's LeftMargin, XStep, YScale, BaseY and PageLeft and the drawn
 * pixels, including limits beyond the 32-bit range and inputs that throw.
 */
#include "GraphTestSupport.h"

#include <limits>
#include <string>

using namespace graphtest;

namespace {

using GraphLayoutTest = GraphFixture;

// Pixel size of the graph for one parameterised run.
struct LayoutCase {
    int widthPx;
    int heightPx;
};

class GraphLayoutSizes : public GraphFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(GraphLayoutSizes, ConstituentsAndScaleFollowTheSize)
{
    const LayoutCase c = GetParam();
    makeGraph({}, c.widthPx, c.heightPx);
    // Sizes in twips; for example, 600 by 300 pixels gives 9000 by 4500.
    const double W = c.widthPx * 15.0;
    const double H = c.heightPx * 15.0;
    const GraphData &d = graph->data();
    // The axis margin is the wider of the top and bottom limit labels, in twips.
    const int labelMargin = std::max(label("Label2(0)")->width(), label("Label2(1)")->width()) * 15;
    EXPECT_EQ(d.LeftMargin, labelMargin);

    GraphPicture *leftStrip = picture("Picture3(0)");
    EXPECT_EQ(leftStrip->geometry(), QRect(0, 0, toPx(d.LeftMargin + 75.0), c.heightPx));
    QLabel *time = label("Label4");
    // The time label sits 250 twips above the bottom and 100 twips inside the right edge.
    EXPECT_EQ(time->y(), toPx(H - 250));
    EXPECT_EQ(time->x(), toPx(W - (time->width() * 15 + 100)));
    QLabel *top = label("Label2(0)");
    QLabel *bottom = label("Label2(1)");
    EXPECT_EQ(top->y(), toPx(300));
    EXPECT_EQ(top->x() + top->width(), toPx(d.LeftMargin));
    EXPECT_EQ(bottom->y(), toPx(H - 350 - 150));
    GraphPicture *rightStrip = picture("Picture3(1)");
    EXPECT_EQ(rightStrip->x(), toPx(W - 200));
    // The right strip ends 300 twips above the time label's top.
    EXPECT_EQ(rightStrip->height(), toPx(time->y() * 15 - 300));

    // The pages fill the room between the right strip at W - 200 and LeftMargin + 50, rounded to
    // whole pixels.
    const double pageWidth = toPx((W - 200) - (d.LeftMargin + 60 - 10)) * 15.0;
    const double pageHeight = toPx(H - 620) * 15.0;
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(page(p)->Width(), pageWidth);
        EXPECT_EQ(page(p)->Height(), pageHeight);
        EXPECT_EQ(page(p)->Top(), 300);
    }
    EXPECT_EQ(page(0)->Left(), toPx(d.LeftMargin + 75.0) * 15.0);
    // Page 1 starts 5 twips after page 0's right edge.
    EXPECT_EQ(page(1)->Left(), toPx(pageWidth + page(0)->Left() + 5) * 15.0);
    EXPECT_EQ(d.PageLeft[0], page(0)->Left());
    EXPECT_EQ(d.PageWidth, pageWidth);

    // BaseY is the last pixel row of a page, so a page 259 pixels tall gives 258. XStep spreads
    // the width less 10 twips over 100 steps, and YScale spreads the height less 15 twips over a
    // range of 100, both in pixels.
    EXPECT_EQ(d.BaseY, rnd(pageHeight / 15 - 1));
    EXPECT_FLOAT_EQ(d.XStep, float((pageWidth - 10) / 100 / 15));
    EXPECT_FLOAT_EQ(d.YScale, float((pageHeight - 15) / 100 / 15));
}

// A small size, a medium one, and a wide but short one.
INSTANTIATE_TEST_SUITE_P(Sizes, GraphLayoutSizes,
                         ::testing::Values(LayoutCase{297, 221}, LayoutCase{600, 300}, LayoutCase{1000, 151}));

TEST_F(GraphLayoutTest, GridDividesEachPageIntoTenByTen)
{
    makeGraph({{"BackColor", 0}}, 600, 300);
    const QImage shot = page(0)->grab().toImage();
    const QRgb grid = qRgb(0, 0x40, 0);
    // The spacing of the horizontal (h) and vertical (v) grid lines in twips. Samples sit 3 pixels
    // off the middle so that they miss a crossing line, and the bottom line is clamped to the last
    // row.
    const double h = (page(0)->Height() - 15) / 10;
    const double v = (page(0)->Width() - 15) / 10;
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(shot.pixel(shot.width() / 2 + 3, std::min(shot.height() - 1, toPx(i * h))), grid) << i;
    for (int i = 0; i <= 9; ++i)
        EXPECT_EQ(shot.pixel(toPx(i * v), shot.height() / 2 + 3), grid) << i;
    EXPECT_EQ(shot.pixel(toPx(v / 2), toPx(h / 2)), qRgb(0, 0, 0));
}

TEST_F(GraphLayoutTest, ALongerTopLabelMovesTheAxisAndNarrowsThePages)
{
    makeGraph();
    const double width0 = page(0)->Width();
    const int margin0 = graph->data().LeftMargin;
    // An eight-digit label widens the margin, and YScale divides by the new range of 10000000.
    graph->setMax("10000000");
    const GraphData &d = graph->data();
    EXPECT_GT(d.LeftMargin, margin0);
    EXPECT_EQ(d.LeftMargin, label("Label2(0)")->width() * 15);
    EXPECT_LT(page(0)->Width(), width0);
    EXPECT_EQ(page(0)->Left(), toPx(d.LeftMargin + 75.0) * 15.0);
    EXPECT_FLOAT_EQ(d.YScale, float((page(0)->Height() - 15) / 10000000.0 / 15));
}

TEST_F(GraphLayoutTest, MaxEqualToMinUsesThePageHeightInPixels)
{
    makeGraph();
    // Max is held as a whole number with halves going to the even value: 0.5 to 0, 2.5 to 2, 3.5
    // to 4, and spaces are trimmed. The label keeps the typed text. With max equal to min, YScale
    // is the page height in pixels less 15 instead of a division by zero.
    graph->setMax("0.5");
    EXPECT_EQ(graph->Max(), "0");
    EXPECT_EQ(label("Label2(0)")->text(), "0.5");
    EXPECT_FLOAT_EQ(graph->data().YScale, float(page(0)->Height() / 15 - 15));
    graph->setMax("2.5");
    EXPECT_EQ(graph->Max(), "2");
    graph->setMax(" 3.5 ");
    EXPECT_EQ(graph->Max(), "4");
}

TEST_F(GraphLayoutTest, ABadMaxKeepsTheOldValueButClearsThePages)
{
    makeGraph();
    addConstant(5, 50);
    ASSERT_GT(drawnPixels(0), 0);
    // Text that is not a number throws, keeps Max at 100, still shows the text in the label and
    // blanks the pages.
    EXPECT_THROW(graph->setMax("abc"), std::invalid_argument);
    EXPECT_EQ(graph->Max(), "100");
    EXPECT_EQ(label("Label2(0)")->text(), "abc");
    EXPECT_EQ(drawnPixels(0), 0);
    EXPECT_FALSE(graph->data().LimitsLayout);
}

// Limits as wide as a user can type them: a number beyond the 32-bit range is
// held at the nearer end of it, and any pair of 32-bit limits gives a scale
// on which every sample value has a row.
struct WideLimits {
    // The typed limits, and the values Max and Min are expected to hold after clamping to the
    // 32-bit range.
    const char *max;
    const char *min;
    const char *heldMax;
    const char *heldMin;
};

// Lets the test framework name each case by its typed limits.
void PrintTo(const WideLimits &c, std::ostream *os) { *os << c.max << " / " << c.min; }

class GraphWideLimits : public GraphFixture, public ::testing::WithParamInterface<WideLimits> {};

TEST_P(GraphWideLimits, GiveAScaleThatDrawsEverySample)
{
    const WideLimits c = GetParam();
    makeGraph();
    // Samples alternate between 0 and the largest 32-bit value, so both ends of the range are
    // drawn.
    addSamples(6, [](int k, int) { return k % 2 ? std::numeric_limits<std::int32_t>::max() : 0; });
    ASSERT_NO_THROW(graph->setMax(c.max));
    ASSERT_NO_THROW(graph->setMin(c.min));
    EXPECT_EQ(graph->Max(), c.heldMax);
    EXPECT_EQ(graph->Min(), c.heldMin);
    EXPECT_EQ(label("Label2(0)")->text(), c.max);
    EXPECT_EQ(label("Label2(1)")->text(), c.min);
    const GraphData &d = graph->data();
    EXPECT_FALSE(d.LimitsLayout);
    // The range comes from the held values: both limits held at 2147483647 give 0, so the scale
    // check is skipped; a max below min gives a negative range, so the drawing check is skipped.
    const double range = std::stod(c.heldMax) - std::stod(c.heldMin);
    if (range != 0) {
        EXPECT_FLOAT_EQ(d.YScale, float((page(0)->Height() - 15) / range / 15));
    }
    // The sampling goes on at the new scale, down to the bottom of the range.
    ASSERT_NO_THROW(addConstant(3, std::numeric_limits<std::int32_t>::min()));
    ASSERT_NO_THROW(graph->Refresh());
    if (range > 0) {
        EXPECT_GT(drawnPixels(0), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GraphWideLimits,
                         ::testing::Values(WideLimits{"2147483648", "0", "2147483647", "0"},
                                           WideLimits{"100", "3000000000", "100", "2147483647"},
                                           WideLimits{"2000000000", "-2000000000", "2000000000", "-2000000000"},
                                           WideLimits{"1e12", "-1e12", "2147483647", "-2147483648"},
                                           WideLimits{"2147483647.5", "-2147483648.5", "2147483647", "-2147483648"},
                                           WideLimits{"2147483648", "3000000000", "2147483647", "2147483647"}));

TEST_F(GraphLayoutTest, SettingMaxRedrawsWithTheNewScale)
{
    makeGraph();
    addConstant(5, 50);
    graph->setMax("200");
    const GraphData &d = graph->data();
    // With a max of 200, a value of 50 is a quarter of the way up, so its row is near three
    // quarters of BaseY.
    const int row = rnd(d.BaseY - d.YScale * 50.0);
    EXPECT_NEAR(row, rnd(d.BaseY * 0.75), 2);
    EXPECT_NE(qAlpha(page(0)->drawing().pixel(rnd(d.XStep * 3.5), row)), 0);
    EXPECT_EQ(d.MaxValue, (std::vector<std::int32_t>{50, 50}));
}

TEST_F(GraphLayoutTest, AResizeWhileScrollingPutsThePagesBackToRest)
{
    makeGraph();
    graph->setLength(10);
    // Fourteen samples into a ring of 10 wrap it and leave the pages scrolled.
    addConstant(14, 5);
    ASSERT_TRUE(graph->data().Wrapped);
    graph->resize(640, 300);
    QApplication::processEvents();
    const GraphData &d = graph->data();
    const double rest0 = toPx(d.LeftMargin + 75.0) * 15.0;
    EXPECT_EQ(page(0)->Left(), rest0);
    const double step = double(d.PageWidth) / 10;
    const float rest1 = d.PageLeft[1];
    // One more sample after the resize moves both pages left by one step of PageWidth / 10.
    addConstant(1, 5);
    EXPECT_NEAR(d.PageLeft[0], rest0 - step, 1e-3);
    EXPECT_NEAR(d.PageLeft[1], rest1 - step, 1e-3);
}

TEST_F(GraphLayoutTest, AScaleChangeWhileScrollingKeepsTheScrollPosition)
{
    makeGraph();
    graph->setLength(10);
    // At RingPos 15 the pages have scrolled 15 - 11 = 4 steps, which the new layout must keep,
    // including the 5-twip gap.
    addConstant(15, 5); // RingPos 15 > Length
    const GraphData &d = graph->data();
    graph->setMax("300");
    const double s = page(0)->Width() / 10;
    const double n = 15 - 11;
    EXPECT_EQ(page(0)->Left(), toPx(d.LeftMargin + 75.0 - s * n + 5) * 15.0);
    EXPECT_EQ(page(1)->Left(), toPx(page(0)->Width() + d.LeftMargin + 75 + 5 - s * n) * 15.0);
    EXPECT_EQ(d.PageLeft[1], page(1)->Left());
}

TEST_F(GraphLayoutTest, AScaleChangeEarlyInTheCycleLeavesThePagesAlone)
{
    makeGraph();
    graph->setLength(10);
    // Twenty-three samples wrap twice and leave RingPos at 3, where no scrolling has started.
    addConstant(23, 5); // wrapped, RingPos 3 <= Length
    const QPoint p0 = page(0)->pos();
    const QPoint p1 = page(1)->pos();
    const float left0 = graph->data().PageLeft[0];
    graph->setMin("1");
    EXPECT_EQ(page(0)->pos(), p0);
    EXPECT_EQ(page(1)->pos(), p1);
    EXPECT_EQ(graph->data().PageLeft[0], left0);
}

TEST_F(GraphLayoutTest, AWidthOfThirtyTwipsCannotBeScaled)
{
    makeGraph();
    // At 2 pixels (30 twips) the resize itself succeeds, but any call that computes the scale
    // throws.
    graph->resize(2, 300); // 30 twips: the resize itself survives
    QApplication::processEvents();
    EXPECT_THROW(graph->setMax("50"), std::domain_error);
    EXPECT_THROW(graph->setLength(20), std::domain_error);
}

TEST_F(GraphLayoutTest, ALengthOfZeroLeavesTheStepAtOnePixelPerTwip)
{
    makeGraph();
    // The layout after a zero length runs, then the redraw throws out_of_range; XStep stays at one
    // pixel per twip.
    EXPECT_THROW(graph->setLength(0), std::domain_error);
    // The layout still runs; the redraw then finds no ring to draw from.
    EXPECT_THROW(graph->setMax("50"), std::out_of_range);
    EXPECT_FLOAT_EQ(graph->data().XStep, 1.0f / 15);
}

TEST_F(GraphLayoutTest, AHiddenGraphIsLaidOutForItsSizeBeforeItDraws)
{
    // The graph is never shown, yet Add lays it out first, so its steps and first point match a
    // shown graph of the same size.
    Graph hidden;
    hidden.ReadProperties({});
    hidden.resize(600, 300);
    ASSERT_EQ(hidden.Add({10, 20}), 0);
    makeGraph({}, 600, 300);
    EXPECT_EQ(hidden.data().XStep, graph->data().XStep);
    EXPECT_EQ(hidden.data().BaseY, graph->data().BaseY);
    EXPECT_EQ(hidden.data().Points.at(0, 0).X, rnd(graph->data().XStep));
}

TEST_F(GraphLayoutTest, TheLayoutIsLoggedAsMainGraphResize)
{
    QStringList lines;
    graph = std::make_unique<Graph>();
    // Collects each debug line so their order can be checked: initialisation first, resize last.
    graph->setDebugLog([&](const QString &line) { lines << line; });
    graph->ReadProperties({});
    graph->resize(400, 200);
    graph->show();
    QApplication::processEvents();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.first(), "Main Graph Init");
    EXPECT_EQ(lines.last(), "Main Graph Resize");
}

} // namespace
