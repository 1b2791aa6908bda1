#include "GraphTestSupport.h"

#include "platform/gdi/Drawing.h"
#include "platform/gdi/PixmapSurface.h"
#include "platform/gdi/Regions.h"

#include <QElapsedTimer>
#include <QPainter>

using namespace graphtest;

namespace {

class ImageDCTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        image = QImage(20, 10, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        dc = gdi::createImageDC(&image, nullptr);
    }
    void TearDown() override { gdi::releaseImageDC(dc); }

    std::vector<QPoint> drawn() const
    {
        std::vector<QPoint> points;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)))
                    points.emplace_back(x, y);
        return points;
    }

    QImage image;
    HDC dc{};
};

TEST_F(ImageDCTest, LineToDrawsUpToButNotIncludingItsEndPoint)
{
    const HPEN red = CreatePen(PS_SOLID, 1, 0x0000FF);
    SelectObject(dc, red);
    MoveToEx(dc, 2, 3, nullptr);
    LineTo(dc, 6, 3);
    EXPECT_EQ(drawn(), (std::vector<QPoint>{{2, 3}, {3, 3}, {4, 3}, {5, 3}}));
    EXPECT_EQ(image.pixel(2, 3), qRgb(255, 0, 0));

    // The end point became the current position: the next line continues from it.
    LineTo(dc, 6, 5);
    EXPECT_EQ(drawn().size(), 6u);
    EXPECT_TRUE(qAlpha(image.pixel(6, 4)));
    EXPECT_FALSE(qAlpha(image.pixel(6, 5)));
    POINT previous;
    MoveToEx(dc, 0, 0, &previous);
    EXPECT_EQ(previous.x, 6);
    EXPECT_EQ(previous.y, 5);
    SelectObject(dc, gdi::stockBlackPen());
    EXPECT_TRUE(DeleteObject(red));
}

TEST_F(ImageDCTest, FarAwayEndPointsAreClippedAndDrawnQuickly)
{
    const HPEN pen = CreatePen(PS_SOLID, 1, 0xFF00);
    SelectObject(dc, pen);
    QElapsedTimer timer;
    timer.start();
    // A vertical line from far above to far below crosses the image in column 4.
    MoveToEx(dc, 4, -2000000000, nullptr);
    LineTo(dc, 4, 2000000000);
    // A line entirely outside draws nothing.
    MoveToEx(dc, -2000000000, -5, nullptr);
    LineTo(dc, 2000000000, -5);
    EXPECT_LT(timer.elapsed(), 1000);
    const auto points = drawn();
    ASSERT_EQ(points.size(), 10u);
    for (const QPoint &p : points)
        EXPECT_EQ(p.x(), 4);
    SelectObject(dc, gdi::stockBlackPen());
    DeleteObject(pen);
}

// Point k of a line lies k pixels along its major axis and
// floor((2k * minor + major) / (2 * major)) along the other, halves rounding
// away from the start; only the points inside the image are visited here, so
// far-away end points cost nothing.
std::vector<QPoint> referenceLine(QRect box, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1)
{
    const std::int64_t adx = std::abs(x1 - x0);
    const std::int64_t ady = std::abs(y1 - y0);
    const std::int64_t n = std::max(adx, ady);
    const bool xMajor = adx >= ady;
    const std::int64_t sMajor = (xMajor ? x1 - x0 : y1 - y0) < 0 ? -1 : 1;
    const std::int64_t sMinor = (xMajor ? y1 - y0 : x1 - x0) < 0 ? -1 : 1;
    const std::int64_t start = xMajor ? x0 : y0;
    const std::int64_t low = xMajor ? box.left() : box.top();
    const std::int64_t high = xMajor ? box.right() : box.bottom();
    // The k whose major coordinate lies in [low, high].
    std::int64_t kFrom = sMajor > 0 ? low - start : start - high;
    std::int64_t kTo = sMajor > 0 ? high - start : start - low;
    kFrom = std::max<std::int64_t>(kFrom, 0);
    kTo = std::min<std::int64_t>(kTo, n - 1);
    std::vector<QPoint> points;
    for (std::int64_t k = kFrom; k <= kTo; ++k) {
        const auto q = std::int64_t((__int128(2) * k * (xMajor ? ady : adx) + n) / (__int128(2) * n));
        const std::int64_t major = start + k * sMajor;
        const std::int64_t minor = (xMajor ? y0 : x0) + q * sMinor;
        const QPoint p = xMajor ? QPoint(int(major), int(std::clamp<std::int64_t>(minor, -1, 1 << 20)))
                                : QPoint(int(std::clamp<std::int64_t>(minor, -1, 1 << 20)), int(major));
        if (box.contains(p))
            points.push_back(p);
    }
    std::sort(points.begin(), points.end(),
              [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
    return points;
}

TEST_F(ImageDCTest, ThinLinesRoundAsTheReferenceFormulaAndReportWhatTheyTouch)
{
    struct Segment {
        std::int64_t x0, y0, x1, y1;
    };
    const Segment segments[] = {
        {1, 1, 18, 1},
        {18, 8, 1, 8},
        {3, 0, 3, 10},
        {0, 0, 10, 10},
        {19, 0, 9, 10}, // straight, diagonal
        {0, 2, 17, 7},
        {17, 7, 0, 2},
        {0, 7, 17, 2},
        {2, 0, 5, 9},
        {6, 9, 2, 0}, // shallow, steep, reversed
        {0, 3, 2, 4},
        {2, 4, 0, 3},
        {0, 3, 4, 5},
        {4, 5, 0, 3},
        {5, 1, 6, 9}, // exact halves
        {3, 2, 4, 4},
        {4, 4, 3, 2},
        {-5, -3, 25, 12},
        {25, 12, -5, -3},
        {-7, 4, 30, 6},                                     // halves, clipped
        {4, -2000000000, 15, 2000000000},                   // far away, steep
        {-2000000000, -1999999995, 2000000000, 2000000003}, // far away both ways: products beyond 64 bits
        {2000000000, 1999999990, -2000000000, -1999999998},
        {-2000000000, 7, 2000000000, 2},   // far away, nearly flat
        {-2000000000, 40, 2000000000, 30}, // far away, passing below
    };
    const HPEN pen = CreatePen(PS_SOLID, 1, 0xFFFFFF);
    QRect touched;
    gdi::releaseImageDC(dc);
    dc = gdi::createImageDC(&image, [&](const QRect &rect) { touched = rect; });
    SelectObject(dc, pen);
    for (const Segment &s : segments) {
        image.fill(Qt::transparent);
        touched = QRect();
        MoveToEx(dc, int(s.x0), int(s.y0), nullptr);
        LineTo(dc, int(s.x1), int(s.y1));
        const auto expected = referenceLine(image.rect(), s.x0, s.y0, s.x1, s.y1);
        std::vector<QPoint> got = drawn();
        EXPECT_EQ(got, expected) << "(" << s.x0 << ", " << s.y0 << ") to (" << s.x1 << ", " << s.y1 << ")";
        QRect bounds;
        for (const QPoint &p : expected)
            bounds |= QRect(p, QSize(1, 1));
        EXPECT_EQ(touched, bounds) << "(" << s.x0 << ", " << s.y0 << ") to (" << s.x1 << ", " << s.y1 << ")";
    }
    SelectObject(dc, gdi::stockBlackPen());
    DeleteObject(pen);
}

TEST_F(ImageDCTest, PenHandlesFollowSelectionRules)
{
    const int before = gdi::livePenCount();
    const HPEN a = CreatePen(PS_SOLID, 1, 0x0000FF);
    const HPEN b = CreatePen(PS_SOLID, 1, 0x00FF00);
    EXPECT_EQ(gdi::livePenCount(), before + 2);
    EXPECT_GE(std::uint32_t(a), gdi::PenHandleBase);
    EXPECT_EQ(CreatePen(42, 1, 0), HPEN{});

    EXPECT_EQ(SelectObject(dc, a), gdi::stockBlackPen());
    EXPECT_EQ(SelectObject(dc, b), a);
    // An invalid handle changes nothing.
    EXPECT_EQ(SelectObject(dc, HPEN{12345}), HPEN{});
    EXPECT_EQ(gdi::selectedPen(dc), b);

    // A selected pen stays alive until another pen replaces it.
    EXPECT_FALSE(DeleteObject(b));
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_FALSE(DeleteObject(a));
    SelectObject(dc, gdi::stockBlackPen());
    EXPECT_TRUE(gdi::deletePenObject(std::uint32_t(b)));
    EXPECT_EQ(gdi::livePenCount(), before);
    EXPECT_TRUE(DeleteObject(gdi::stockBlackPen()));
    EXPECT_TRUE(gdi::isPen(std::uint32_t(gdi::stockBlackPen())));
}

TEST(PenHandleTest, TheGenericDeleteObjectFreesPensToo)
{
    const int before = gdi::livePenCount();
    const HPEN pen = CreatePen(PS_SOLID, 1, 0xFF);
    const HRGN region = CreateRectRgn(0, 0, 4, 4);
    EXPECT_NE(std::uintptr_t(pen), region);
    EXPECT_EQ(DeleteObject(HGDIOBJ(pen)), 1);
    EXPECT_EQ(gdi::livePenCount(), before);
    EXPECT_EQ(DeleteObject(HGDIOBJ(pen)), 0);
    EXPECT_EQ(DeleteObject(region), 1);
}

TEST(ColourTest, BgrAndSystemColours)
{
    EXPECT_EQ(gdi::toQColor(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(gdi::toQColor(0x4000), QColor(0, 0x40, 0));
    EXPECT_EQ(gdi::toQColor(std::int32_t(0x80000008u)), QColor(Qt::black));
}

TEST(PixmapSurfaceTest, KeepsItsDrawingWhenExposedAndErasesOnCls)
{
    PixmapSurface surface;
    surface.setBackColor(0x000000);
    surface.resize(40, 20);
    surface.show();
    QApplication::processEvents();
    const HPEN pen = CreatePen(PS_SOLID, 1, 0xFFFFFF);
    SelectObject(surface.hDC(), pen);
    MoveToEx(surface.hDC(), 0, 10, nullptr);
    LineTo(surface.hDC(), 40, 10);

    surface.hide();
    surface.show();
    QApplication::processEvents();
    QImage shot = surface.grab().toImage();
    EXPECT_EQ(shot.pixel(20, 10), qRgb(255, 255, 255));
    EXPECT_EQ(shot.pixel(20, 5), qRgb(0, 0, 0));

    surface.Cls();
    shot = surface.grab().toImage();
    EXPECT_EQ(shot.pixel(20, 10), qRgb(0, 0, 0));
    SelectObject(surface.hDC(), gdi::stockBlackPen());
    DeleteObject(pen);
}

// The graph moves and recolours its line controls by writing their fields:
// what the surface shows beneath its drawing must follow them.
TEST(GraphPictureTest, WhatLiesBeneathTheDrawingFollowsItsLinesAndBackground)
{
    GraphPicture picture;
    picture.setBackColor(0x000000);
    picture.resize(40, 30);
    GraphLine line{0, 150, 600, 150, 0x00FF00}; // row 10, in twips
    picture.addLine(&line);
    picture.show();
    QApplication::processEvents();
    const HPEN pen = CreatePen(PS_SOLID, 1, 0x0000FF);
    SelectObject(picture.hDC(), pen);
    MoveToEx(picture.hDC(), 5, 0, nullptr);
    LineTo(picture.hDC(), 5, 30);

    const auto shot = [&] { return picture.grab().toImage(); };
    QImage image = shot();
    EXPECT_EQ(image.pixel(20, 10), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(5, 10), qRgb(255, 0, 0)) << "the drawing lies over the lines";
    EXPECT_EQ(image.pixel(20, 20), qRgb(0, 0, 0));

    line.Y1 = line.Y2 = 300; // row 20
    line.BorderColor = 0xFF0000;
    image = shot();
    EXPECT_EQ(image.pixel(20, 10), qRgb(0, 0, 0)) << "the line's old place";
    EXPECT_EQ(image.pixel(20, 20), qRgb(0, 0, 255));

    picture.setBackColor(0x808080); // also erases the drawing
    image = shot();
    EXPECT_EQ(image.pixel(20, 10), qRgb(128, 128, 128));
    EXPECT_EQ(image.pixel(5, 10), qRgb(128, 128, 128));
    EXPECT_EQ(image.pixel(20, 20), qRgb(0, 0, 255));

    picture.resize(50, 30);
    image = shot();
    EXPECT_EQ(image.pixel(45, 20), qRgb(128, 128, 128)) << "the line ends at 40 pixels";
    EXPECT_EQ(image.pixel(39, 20), qRgb(0, 0, 255));
    SelectObject(picture.hDC(), gdi::stockBlackPen());
    DeleteObject(pen);
}

// The line controls are painted with the pixels of a one-pixel painter line,
// ends included, whichever way they run and however far they reach.
TEST(GraphPictureTest, LineControlsHaveThePixelsOfAHairline)
{
    const QLine cases[] = {
        {2, 5, 30, 5},  {30, 7, 2, 7},    {3, 1, 3, 25},   {6, 25, 6, 1},   {4, 4, 4, 4},
        {-9, 3, 90, 3}, {12, -5, 12, 99}, {0, 29, 39, 29}, {39, 0, 39, 29}, {2, 2, 30, 17},
        {30, 2, 2, 20}, {-5, -5, -1, -1}, {45, 3, 60, 3},
    };
    for (const QLine &pixels : cases) {
        GraphPicture picture;
        picture.setBackColor(0x000000);
        picture.resize(40, 30);
        GraphLine line{float(pixels.x1() * 15), float(pixels.y1() * 15), float(pixels.x2() * 15),
                       float(pixels.y2() * 15), 0x30C0F0};
        picture.addLine(&line);
        const QImage shot = picture.grab().toImage().convertToFormat(QImage::Format_RGB32);

        QImage expected(40, 30, QImage::Format_RGB32);
        expected.fill(Qt::black);
        QPainter painter(&expected);
        painter.setPen(QPen(gdi::toQColor(0x30C0F0), 0));
        painter.drawLine(pixels);
        painter.end();
        EXPECT_EQ(shot, expected) << pixels.x1() << "," << pixels.y1() << " to " << pixels.x2() << "," << pixels.y2();
    }
}

using GraphDrawingTest = GraphFixture;

TEST_F(GraphDrawingTest, SeriesAreDrawnInTheirColoursAtTheirRows)
{
    makeGraph({{"BackColor", 0}, {"CursorColor0", 0x0000FF}, {"CursorColor1", 0xFF0000}});
    addSamples(3, [](int, int series) { return series == 0 ? 50 : 0; });
    const GraphData &d = graph->data();
    const int rowHalf = rnd(d.BaseY - d.YScale * 50.0);
    const int rowZero = d.BaseY;
    const QImage shot = page(0)->grab().toImage();
    // Between the second and the third point both lines are flat.
    const int x = rnd(d.XStep * 2.5);
    EXPECT_EQ(shot.pixel(x, rowHalf), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(x, rowZero), qRgb(0, 0, 255));
    // Nothing drawn past the newest point, and nothing on page 1.
    EXPECT_EQ(qAlpha(page(0)->drawing().pixel(rnd(d.XStep * 3) + 2, rowHalf)), 0);
    EXPECT_EQ(drawnPixels(1), 0);
}

TEST_F(GraphDrawingTest, ClearBlanksBothPagesAndLeavesTheRing)
{
    makeGraph({}, 600, 300);
    graph->setLength(10);
    addConstant(15, 40);
    ASSERT_GT(drawnPixels(0), 0);
    ASSERT_GT(drawnPixels(1), 0);
    graph->Clear();
    EXPECT_EQ(drawnPixels(0), 0);
    EXPECT_EQ(drawnPixels(1), 0);
    EXPECT_EQ(graph->data().RingPos, 15);
    EXPECT_EQ(graph->data().Points.at(0, 14).Y, 40);
    // The next drawing pass brings the lines back.
    graph->Refresh();
    EXPECT_GT(drawnPixels(0), 0);
    EXPECT_GT(drawnPixels(1), 0);
}

// A redraw asked for while Add draws (the host repaints during Add's yields)
// runs after the pass, and neither pass draws a line the other started: the
// pages end as a graph that was never asked to redraw shows them.
TEST_F(GraphDrawingTest, ARedrawAskedForDuringAPassWaitsForItsEnd)
{
    const vb::PropertyBag bag{{"BackColor", 0}, {"CursorColor0", 0x0000FF}, {"CursorColor1", 0x00FF00}};
    const auto value = [](int k, int series) { return series == 0 ? 10 + (k * 37) % 80 : 90 - (k * 23) % 70; };
    makeGraph(bag);
    graph->setLength(12);
    Graph reference;
    reference.ReadProperties(bag);
    reference.resize(graph->size());
    reference.show();
    reference.setLength(12);
    QApplication::processEvents();

    int redraws = 0;
    for (int k = 0; k < 30; ++k) {
        // Queued now, run by the first yield of the next Add; three requests make one redraw.
        for (int n = 0; n < 3; ++n)
            QMetaObject::invokeMethod(
                graph.get(), [&] { ++redraws, graph->Refresh(); }, Qt::QueuedConnection);
        const std::vector<std::int32_t> values = {value(k, 0), value(k, 1)};
        ASSERT_EQ(graph->Add(values), 0);
        ASSERT_EQ(reference.Add(values), 0);
        QApplication::processEvents(); // the waiting redraw
    }
    EXPECT_EQ(redraws, 90) << "every request reached the graph";
    for (int p = 0; p < 2; ++p) {
        const auto *other = reference.findChild<GraphPicture *>(QStringLiteral("Picture2(%1)").arg(p));
        EXPECT_TRUE(page(p)->drawing() == other->drawing()) << "page " << p << " has a line the reference lacks";
    }
}

TEST_F(GraphDrawingTest, APageStartsEachCycleBlank)
{
    makeGraph();
    graph->setLength(10);
    addConstant(20, 80); // first cycle high
    addConstant(3, 10);  // page 0 starts its second cycle low
    const GraphData &d = graph->data();
    const QImage &img = page(0)->drawing();
    const int highRow = rnd(d.BaseY - d.YScale * 80.0);
    const int lowRow = rnd(d.BaseY - d.YScale * 10.0);
    const int x = rnd(d.XStep * 2.5);
    EXPECT_NE(qAlpha(img.pixel(x, lowRow)), 0);
    EXPECT_EQ(qAlpha(img.pixel(x, highRow)), 0);
    // Slots of page 0 not yet written in this cycle show nothing of the last one.
    EXPECT_EQ(qAlpha(img.pixel(rnd(d.XStep * 7.5), highRow)), 0);
}

TEST_F(GraphDrawingTest, PensAreFreedWhenReplacedAndWithTheGraph)
{
    const int before = gdi::livePenCount();
    makeGraph();
    EXPECT_EQ(gdi::livePenCount(), before + 2);
    for (int k = 0; k < 5; ++k) {
        graph->setCursorColor(0, 0x0000FF + k);
        addConstant(1, 5);
    }
    EXPECT_EQ(gdi::livePenCount(), before + 2);
    graph.reset();
    EXPECT_EQ(gdi::livePenCount(), before);
}

} // namespace
