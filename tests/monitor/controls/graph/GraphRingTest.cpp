/*
 * Exercises the Graph's sample ring. Each Add stores one value per series in the next slot of
 * Points and draws it on one of two pages. Once the ring wraps, each sample scrolls both pages
 * left by one step. Further tests cover the MaxValueChange maxima, Clear, Refresh and the paint
 * handler, changes to Cursors and Length, and bulk loading through DrawGraphArray. The fixture
 * shortens Length to 10, so the eleventh sample is the first to land on page 1, and twenty samples
 * bring RingPos back to 0.
 */
#include "GraphTestSupport.h"

#include "tests/support/TestSupport.h"

#include <QSignalSpy>

using namespace graphtest;

namespace {

class GraphRingTest : public GraphFixture {
protected:
    // Page 0 rests at LeftMargin + 75 twips, and windowRight is PageWidth further on. step is the
    // scroll per sample, PageWidth / Length with Length 10.
    void SetUp() override
    {
        makeGraph();
        graph->setLength(10);
        d = &graph->data();
        restLeft0 = d->LeftMargin + 75.0;
        windowRight = restLeft0 + d->PageWidth;
        step = double(d->PageWidth) / 10;
    }
    // Points into the graph's own data, so later reads see every Add. It stays valid as long as
    // this graph object lives.
    const GraphData *d = nullptr;
    double restLeft0 = 0;
    double windowRight = 0;
    double step = 0;
};

TEST_F(GraphRingTest, FirstAddWritesSlotZeroAndDrawsOneLineFromTheLeftEdge)
{
    addConstant(1, 30);
    // The first sample goes to slot 0 at x = one XStep, and RingPos advances to 1 while page 0
    // stays at rest.
    EXPECT_EQ(d->Points.at(0, 0).X, rnd(d->XStep));
    EXPECT_EQ(d->Points.at(1, 0).Y, 30);
    EXPECT_EQ(d->RingPos, 1);
    EXPECT_EQ(d->CurPage, 0);
    EXPECT_FALSE(d->Wrapped);
    EXPECT_EQ(page(0)->x(), toPx(restLeft0));
    // The line starts at x = 0 at the height of the ring's last slot (0 here).
    const QImage &img = page(0)->drawing();
    EXPECT_NE(qAlpha(img.pixel(0, d->BaseY)), 0);
    // Page 1 receives nothing before the wrap.
    EXPECT_EQ(drawnPixels(1), 0);
}

TEST_F(GraphRingTest, PagesScrollOneStepPerSampleOnceWrapped)
{
    addConstant(10, 20);
    EXPECT_FALSE(d->Wrapped);
    // Saved so that the step taken by page 0 on wrapping can be measured.
    const float pageLeft0 = d->PageLeft[0];

    // The Length + 1st sample enters page 1, placed right of the window, and both pages step left.
    addConstant(1, 20);
    EXPECT_TRUE(d->Wrapped);
    EXPECT_EQ(d->CurPage, 1);
    EXPECT_EQ(d->Points.at(0, 10).X, rnd(d->XStep * 1));
    // Page 1 starts at windowRight rounded to whole pixels, converted back to twips, and is then
    // stepped left once.
    EXPECT_FLOAT_EQ(d->PageLeft[1], float(toPx(windowRight) * 15.0 - step));
    EXPECT_FLOAT_EQ(d->PageLeft[0], float(pageLeft0 - step));
    EXPECT_EQ(page(0)->x(), toPx(d->PageLeft[0]));
    EXPECT_EQ(page(1)->x(), toPx(d->PageLeft[1]));

    // Every further sample moves both by the same step, accumulating fractions.
    const float before0 = d->PageLeft[0];
    const float before1 = d->PageLeft[1];
    addConstant(3, 20);
    // The positions are floats, so after three steps they match only to within 1e-3.
    EXPECT_NEAR(d->PageLeft[0], before0 - 3 * step, 1e-3);
    EXPECT_NEAR(d->PageLeft[1], before1 - 3 * step, 1e-3);
}

TEST_F(GraphRingTest, TheRingContinuesAtSlotZeroOnPageZero)
{
    // Twenty samples fill both pages: RingPos is back to 0 while CurPage is still 1, so the next
    // Add switches to page 0 and reuses slot 0.
    addConstant(20, 20);
    EXPECT_EQ(d->RingPos, 0);
    EXPECT_EQ(d->CurPage, 1);
    addSamples(1, [](int, int) { return 77; });
    EXPECT_EQ(d->CurPage, 0);
    EXPECT_EQ(d->RingPos, 1);
    EXPECT_EQ(d->Points.at(0, 0).Y, 77);
    EXPECT_EQ(d->Points.at(0, 0).X, rnd(d->XStep));
    // Page 0 was put right of the window, then stepped left once.
    EXPECT_NEAR(d->PageLeft[0], toPx(windowRight) * 15 - step, 1e-3);
    // The newest point sits at the right edge of the plot window (within a pixel).
    const double newestTwips = page(0)->Left() + d->Points.at(0, 0).X * 15.0;
    EXPECT_NEAR(newestTwips, windowRight, 30);
}

TEST_F(GraphRingTest, MaxValueChangeReportsTheMaximaOfTheDrawnWindow)
{
    QSignalSpy spy(graph.get(), &Graph::MaxValueChange);
    // Series 0 climbs 10, 20, 30 and series 1 stays at 5. Each new maximum of series 0 raises one
    // signal, three in all, carrying one maximum per series.
    addSamples(3, [](int k, int series) { return series == 0 ? 10 * (k + 1) : 5; });
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.last().at(0).value<std::vector<std::int32_t>>(), (std::vector<std::int32_t>{30, 5}));
    // Unchanged maxima raise nothing.
    addSamples(1, [](int, int series) { return series == 0 ? 1 : 5; });
    EXPECT_EQ(spy.count(), 3);
    // Once the big values have scrolled out of the ring the maximum drops.
    addSamples(20, [](int, int series) { return series == 0 ? 2 : 5; });
    EXPECT_EQ(graph->data().MaxValue, (std::vector<std::int32_t>{2, 5}));
}

TEST_F(GraphRingTest, NegativeValuesGiveMaximaOfZero)
{
    QSignalSpy spy(graph.get(), &Graph::MaxValueChange);
    // MaxValue starts at zero and negative samples never exceed it, so nothing is raised.
    addConstant(5, -40);
    EXPECT_EQ(d->MaxValue, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(GraphRingTest, RefreshAfterClearDataDrawsNothing)
{
    // ClearData resets RingPos to 0 and Clear wipes the pages, so Refresh has no samples to
    // redraw.
    addConstant(4, 30);
    graph->ClearData();
    graph->Clear();
    graph->Refresh();
    EXPECT_EQ(drawnPixels(0), 0);
    EXPECT_EQ(drawnPixels(1), 0);
    EXPECT_EQ(d->RingPos, 0);
}

TEST_F(GraphRingTest, RefreshJustAfterTheWrapDrawsPageOneOnly)
{
    // After exactly twenty samples RingPos is 0, yet Refresh still redraws the ten samples on page
    // 1 and recomputes the maxima from them.
    addConstant(20, 30);
    ASSERT_EQ(d->RingPos, 0);
    graph->Clear();
    graph->Refresh();
    EXPECT_EQ(drawnPixels(0), 0);
    EXPECT_GT(drawnPixels(1), 0);
    EXPECT_EQ(d->RingPos, 0);
    EXPECT_EQ(d->MaxValue, (std::vector<std::int32_t>{30, 30}));
}

TEST_F(GraphRingTest, ARepaintZeroesTheMaximaSoTheNextAddReportsThem)
{
    addConstant(3, 30);
    QSignalSpy spy(graph.get(), &Graph::MaxValueChange);
    // The paint handler is invoked by name through the meta-object system. It resets MaxValue to
    // zeros, so the next Add of 30 counts as a change.
    ASSERT_TRUE(QMetaObject::invokeMethod(graph.get(), "UserControl_Paint"));
    EXPECT_EQ(d->MaxValue, (std::vector<std::int32_t>{0, 0}));
    addConstant(1, 30);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(GraphRingTest, TheWindowingRuntimeRunsThePaintHandlerOnARepaint)
{
    addConstant(3, 30);
    // The update is posted rather than run at once, and two event-loop passes are given for it to
    // reach the paint handler.
    graph->update();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(d->MaxValue, (std::vector<std::int32_t>{0, 0}));
}

TEST_F(GraphRingTest, ARepaintWithAnEmptyRingDrawsNothing)
{
    graph->Clear();
    ASSERT_TRUE(QMetaObject::invokeMethod(graph.get(), "UserControl_Paint"));
    EXPECT_EQ(drawnPixels(0), 0);
}

TEST_F(GraphRingTest, AddFailsForTooFewValuesAndDoesNothingWhenNotReady)
{
    // One value for two series throws out_of_range, and Busy is cleared again afterwards.
    EXPECT_THROW(graph->Add({1}), std::out_of_range);
    EXPECT_FALSE(d->Busy);

    // Zero cursors throws and leaves the graph not ready. Add then returns 1 and stores nothing
    // until a valid setCursors restores readiness.
    EXPECT_THROW(graph->setCursors(0), std::out_of_range);
    EXPECT_FALSE(d->Ready);
    EXPECT_EQ(graph->Add({1, 2}), 1);
    EXPECT_EQ(d->RingPos, 0);
    graph->setCursors(2);
    EXPECT_EQ(graph->Add({1, 2}), 0);
}

TEST_F(GraphRingTest, MoreSeriesStartWithoutColoursOrPen)
{
    addConstant(3, 30);
    // Raising Cursors to 3 resizes the colours, pens and point arrays and empties the ring. All
    // three colours read 0, page 0's pen stays set, and the new series has no pen until
    // setCursorColor.
    graph->setCursors(3);
    EXPECT_EQ(d->CursorColor, (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(d->Pens.size(), 3u);
    EXPECT_NE(d->Pens[0], HPEN{});
    EXPECT_EQ(d->Pens[2], HPEN{});
    EXPECT_EQ(d->RingPos, 0);
    EXPECT_EQ(d->Points.series(), 3);
    // The third series draws with whatever pen page 0 had last.
    EXPECT_EQ(graph->Add({1, 2, 3}), 0);
    graph->setCursorColor(2, 0xFF00FF);
    EXPECT_NE(d->Pens[2], HPEN{});
    // With three series, valid colour indexes are 0 to 2, so 3 and -1 throw.
    EXPECT_THROW(graph->setCursorColor(3, 0), std::out_of_range);
    EXPECT_THROW(graph->CursorColor(-1), std::out_of_range);
}

TEST_F(GraphRingTest, SettingLengthKeepsRemainingPointsButEmptiesTheRing)
{
    // Sample k gets the value k. After setLength(3) there are 3 * 2 + 1 = 7 slots, and slot 6
    // still holds 6 even though RingPos resets.
    addSamples(8, [](int k, int) { return k; });
    graph->setLength(3);
    EXPECT_EQ(d->RingPos, 0);
    EXPECT_EQ(d->Points.slots(), 7);
    EXPECT_EQ(d->Points.at(0, 6).Y, 6);
    // Length 0 throws domain_error and leaves the graph not ready, so Add returns 1.
    EXPECT_THROW(graph->setLength(0), std::domain_error);
    EXPECT_FALSE(d->Ready);
    EXPECT_EQ(graph->Add({1, 2}), 1);
}

class DrawGraphArrayTest : public GraphFixture {
protected:
    void SetUp() override
    {
        makeGraph();
        graph->setLength(10);
        // Series 0 holds the sample number c and series 1 holds 100 + c, for 30 samples.
        table.redim(5, 30, false);
        for (int c = 0; c < 30; ++c) {
            table.at(0, c) = c;
            table.at(1, c) = 100 + c;
        }
    }
    vb::Array2D<std::int32_t> table;
};

struct AutoLimitCase {
    std::int16_t autoLimits;
    std::int32_t value;
    QString expectedMax;
    QString expectedLabel;
};

class DrawGraphArrayLimits : public DrawGraphArrayTest, public ::testing::WithParamInterface<AutoLimitCase> {};

// Only autoLimits 1 moves Max to the largest loaded value. A largest value of 0 or below gives Max
// "0" with a blank top label.
TEST_P(DrawGraphArrayLimits, OnlyAutoLimitsOneSetsTheTopOfTheScale)
{
    const AutoLimitCase c = GetParam();
    vb::Array2D<std::int32_t> t(2, 4);
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 4; ++k)
            t.at(s, k) = c.value;
    graph->DrawGraphArray(t, 0, 3, 2, c.autoLimits);
    EXPECT_EQ(graph->Max(), c.expectedMax);
    EXPECT_EQ(label("Label2(0)")->text(), c.expectedLabel);
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawGraphArrayLimits,
                         ::testing::Values(AutoLimitCase{0, 500, "100", "100"}, AutoLimitCase{2, 500, "100", "100"},
                                           AutoLimitCase{1, 500, "500", "500"}, AutoLimitCase{1, 0, "0", ""},
                                           AutoLimitCase{1, -3, "0", ""}));

TEST_F(DrawGraphArrayTest, LoadsAtMostLengthPlusOneSamplesOntoPageZero)
{
    // The graph has already wrapped, yet the load below puts everything back on page 0 at rest,
    // unwrapped.
    addConstant(15, 3); // scrolling before
    QSignalSpy spy(graph.get(), &Graph::MaxValueChange);
    // The points take their x from the step in force before the layout that follows the load.
    const float stepBefore = graph->data().XStep;
    // The range 5..29 asks for 25 samples, but only Length + 1 = 11 are loaded (samples 5 to 15).
    // That gives slot 0 the value 5, slot 10 of series 1 the value 115, and maxima of {15, 115},
    // without raising MaxValueChange.
    graph->DrawGraphArray(table, 5, 29, 2, 0);
    const GraphData &d = graph->data();
    EXPECT_EQ(d.RingPos, 11);
    EXPECT_FALSE(d.Wrapped);
    EXPECT_EQ(d.CurPage, 0);
    EXPECT_EQ(d.Points.at(0, 0).Y, 5);
    EXPECT_EQ(d.Points.at(1, 10).Y, 115);
    EXPECT_EQ(d.Points.at(0, 10).X, rnd(stepBefore * 11));
    EXPECT_EQ(d.MaxValue, (std::vector<std::int32_t>{15, 115}));
    EXPECT_EQ(d.DrawnSeries, 2);
    EXPECT_EQ(drawnPixels(1), 0);
    EXPECT_GT(drawnPixels(0), 0);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(page(0)->x(), toPx(d.LeftMargin + 75.0));
}

TEST_F(DrawGraphArrayTest, AnEmptyRangeLoadsNothing)
{
    // A start after the end loads nothing, and with autoLimits 1 Max becomes "0".
    graph->DrawGraphArray(table, 9, 4, 2, 1);
    EXPECT_EQ(graph->data().RingPos, 0);
    EXPECT_EQ(drawnPixels(0), 0);
    EXPECT_EQ(graph->Max(), "0");
}

TEST_F(DrawGraphArrayTest, SeriesOrSamplesOutsideTheTableAreSkipped)
{
    vb::Array2D<std::int32_t> t(1, 3);
    t.at(0, 0) = 7;
    t.at(0, 1) = 8;
    t.at(0, 2) = 9;
    // The table has one series and three samples. Series 1 and samples 3 to 5 are skipped, but
    // RingPos still counts all five requested samples, and slots 0 and 1 hold 8 and 9.
    graph->DrawGraphArray(t, 1, 5, 2, 1);
    const GraphData &d = graph->data();
    EXPECT_EQ(d.RingPos, 5);
    EXPECT_EQ(d.Points.at(0, 0).Y, 8);
    EXPECT_EQ(d.Points.at(0, 1).Y, 9);
    EXPECT_EQ(graph->Max(), "9");
}

TEST_F(DrawGraphArrayTest, AnArrayWithoutSeriesShowsAMessage)
{
    addConstant(3, 20);
    // An array without series returns 0 and shows one OK-only message box. It also empties the
    // ring and page 0 that the three earlier samples had filled.
    EXPECT_EQ(graph->DrawGraphArray(vb::Array2D<std::int32_t>(), 0, 10, 2, 1), 0);
    const auto &shown = testsupport::messageBoxes().shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].prompt, "There are 0 Records found within the selected time range");
    EXPECT_EQ(shown[0].title, "Database Error");
    EXPECT_EQ(shown[0].buttons, vb::vbOKOnly);
    EXPECT_EQ(graph->data().RingPos, 0);
    EXPECT_EQ(drawnPixels(0), 0);
}

} // namespace
