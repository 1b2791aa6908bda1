/*
 * Tests the region handles built on QRegion: their creation, combination, offset and deletion, and
 * their use as QWidget masks through SetWindowRgn and GetWindowRgn. gdi::regionData reads the
 * region behind a live handle, and gdi::liveRegionCount counts the live handles. The fixture
 * records that count before each test and checks it afterwards, so any test that fails to free a
 * region fails itself. Several tests also use the recorded count to see when a window takes over a
 * region or frees it.
 */
#include "platform/gdi/Regions.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A dead handle fails the expectation but still yields an empty QRegion, so the test goes on.
QRegion data(HRGN h)
{
    const auto region = gdi::regionData(h);
    EXPECT_TRUE(region.has_value()) << "handle " << h << " is not live";
    return region.value_or(QRegion());
}

// Frees the regions a test made, so each test starts from the same count.
class Regions : public ::testing::Test {
protected:
    void SetUp() override { before = gdi::liveRegionCount(); }
    void TearDown() override { EXPECT_EQ(gdi::liveRegionCount(), before) << "a region leaked"; }
    // Also read by tests to check counts relative to their start.
    std::size_t before = 0;
};

TEST_F(Regions, RectangleExcludesItsRightAndBottomEdgesAndAcceptsCornersInAnyOrder)
{
    const HRGN a = CreateRectRgn(2, 3, 10, 7);
    // Corners given in reverse order give the same rectangle as a.
    const HRGN b = CreateRectRgn(10, 7, 2, 3);
    const HRGN empty = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(a, 0u);
    // Right and bottom are exclusive: (2,3)-(10,7) is 8 wide and 4 high.
    EXPECT_EQ(data(a), QRegion(QRect(2, 3, 8, 4)));
    EXPECT_EQ(data(b), data(a));
    EXPECT_TRUE(data(empty).isEmpty());
    // Offsetting an empty region reports NULLREGION.
    EXPECT_EQ(OffsetRgn(empty, 0, 0), NULLREGION);
    for (HRGN h : {a, b, empty})
        EXPECT_EQ(DeleteObject(h), 1);
}

TEST_F(Regions, CombineModes)
{
    // Two overlapping squares: (0,0)-(10,10) and (5,5)-(15,15).
    const QRegion a(0, 0, 10, 10);
    // QRegion takes a width and height, so b covers (5,5)-(15,15).
    const QRegion b(5, 5, 10, 10);
    struct Case {
        int mode;
        QRegion expected;
        int kind;
    };
    const Case cases[] = {
        {RGN_OR, a.united(b), COMPLEXREGION},
        {RGN_XOR, a.xored(b), COMPLEXREGION},
        {RGN_AND, QRegion(5, 5, 5, 5), SIMPLEREGION},
        {RGN_DIFF, a.subtracted(b), COMPLEXREGION},
        {RGN_COPY, a, SIMPLEREGION},
    };
    for (const Case &c : cases) {
        const HRGN dest = CreateRectRgn(0, 0, 0, 0);
        const HRGN ra = CreateRectRgn(0, 0, 10, 10);
        const HRGN rb = CreateRectRgn(5, 5, 15, 15);
        EXPECT_EQ(CombineRgn(dest, ra, rb, c.mode), c.kind) << "mode " << c.mode;
        EXPECT_EQ(data(dest), c.expected) << "mode " << c.mode;
        EXPECT_EQ(data(ra), a) << "sources stay as they were";
        for (HRGN h : {dest, ra, rb})
            DeleteObject(h);
    }
}

TEST_F(Regions, XorIntoItselfDropsTheOverlapAndUnitesDisjointPieces)
{
    const HRGN r = CreateRectRgn(0, 0, 10, 10);
    const HRGN touching = CreateRectRgn(0, 10, 10, 20);
    // The destination may also be a source. The rectangles touch without overlapping, so XOR gives
    // their union, the single rectangle (0,0)-(10,20).
    EXPECT_EQ(CombineRgn(r, r, touching, RGN_XOR), SIMPLEREGION);
    EXPECT_EQ(data(r), QRegion(0, 0, 10, 20));
    const HRGN overlap = CreateRectRgn(0, 15, 10, 25);
    CombineRgn(r, r, overlap, RGN_XOR);
    // The overlap from 15 to 20 drops out, leaving the bands 0-15 and 20-25.
    EXPECT_EQ(data(r), QRegion(0, 0, 10, 15).united(QRegion(0, 20, 10, 5)));
    for (HRGN h : {r, touching, overlap})
        DeleteObject(h);
}

TEST_F(Regions, OffsetMovesTheRegion)
{
    const HRGN r = CreateRectRgn(0, 0, 20, 10);
    EXPECT_EQ(OffsetRgn(r, 104, 42), SIMPLEREGION);
    EXPECT_EQ(data(r), QRegion(104, 42, 20, 10));
    DeleteObject(r);
}

TEST_F(Regions, DeleteTwiceAndDeadHandlesFail)
{
    const HRGN r = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(gdi::liveRegionCount(), before + 1);
    EXPECT_EQ(DeleteObject(r), 1);
    EXPECT_EQ(gdi::liveRegionCount(), before);
    // Deleting a second time, deleting the null handle and using a dead handle all fail.
    EXPECT_EQ(DeleteObject(r), 0);
    EXPECT_EQ(DeleteObject(0), 0);
    EXPECT_EQ(OffsetRgn(r, 1, 1), RGN_ERROR);
    const HRGN other = CreateRectRgn(0, 0, 1, 1);
    // A handle value is not reused at once, so a stale handle cannot reach a newly made region.
    EXPECT_NE(other, r) << "a freed handle must not come back at once";
    EXPECT_EQ(CombineRgn(other, other, r, RGN_OR), RGN_ERROR);
    EXPECT_EQ(CombineRgn(r, other, other, RGN_OR), RGN_ERROR);
    // An unknown combine mode is refused like a dead handle.
    EXPECT_EQ(CombineRgn(other, other, other, 99), RGN_ERROR);
    DeleteObject(other);
}

TEST_F(Regions, WindowTakesOverItsRegionAndFreesThePreviousOne)
{
    auto window = std::make_unique<QWidget>();
    window->resize(100, 100);
    const HRGN first = CreateRectRgn(0, 0, 50, 50);
    // The window takes over the region, so the caller's DeleteObject fails and the live count
    // still includes it.
    EXPECT_NE(SetWindowRgn(window.get(), first, true), 0);
    EXPECT_EQ(window->mask(), QRegion(0, 0, 50, 50));
    EXPECT_EQ(DeleteObject(first), 0) << "the window owns it now";
    EXPECT_EQ(gdi::liveRegionCount(), before + 1);

    const HRGN copy = CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn copies into a region the caller owns and must free.
    EXPECT_EQ(GetWindowRgn(window.get(), copy), SIMPLEREGION);
    EXPECT_EQ(data(copy), QRegion(0, 0, 50, 50));
    EXPECT_EQ(DeleteObject(copy), 1);

    const HRGN second = CreateRectRgn(10, 10, 20, 20);
    // Replacing the shape frees the previous region, so the live count stays one above the start.
    SetWindowRgn(window.get(), second, false);
    EXPECT_FALSE(gdi::regionData(first)) << "the previous region is freed";
    EXPECT_EQ(gdi::liveRegionCount(), before + 1);
    EXPECT_EQ(window->mask(), QRegion(10, 10, 10, 10));
    // Passing the region the window already holds must not free it.
    EXPECT_NE(SetWindowRgn(window.get(), second, false), 0) << "setting the same region again keeps it";
    EXPECT_TRUE(gdi::regionData(second));

    window.reset();
    EXPECT_EQ(gdi::liveRegionCount(), before) << "a destroyed window frees its region";
}

TEST_F(Regions, RemovingTheShapeFreesTheRegionAndUnshapedWindowsHaveNone)
{
    QWidget window;
    window.resize(40, 40);
    const HRGN copy = CreateRectRgn(0, 0, 0, 0);
    // A window with no shape has no region to copy.
    EXPECT_EQ(GetWindowRgn(&window, copy), RGN_ERROR);
    SetWindowRgn(&window, CreateRectRgn(0, 0, 5, 5), false);
    EXPECT_NE(SetWindowRgn(&window, 0, false), 0);
    EXPECT_TRUE(window.mask().isEmpty());
    EXPECT_EQ(GetWindowRgn(&window, copy), RGN_ERROR);
    // The one extra live handle is copy; the window's region was freed when the shape was removed.
    EXPECT_EQ(gdi::liveRegionCount(), before + 1);
    DeleteObject(copy);
}

TEST_F(Regions, EmptyRegionHidesTheWholeWindowAndDeadHandlesAreRefused)
{
    QWidget window;
    window.resize(40, 40);
    const HRGN dead = CreateRectRgn(0, 0, 5, 5);
    DeleteObject(dead);
    // A dead handle is refused and the mask stays as it was.
    EXPECT_EQ(SetWindowRgn(&window, dead, false), 0);
    EXPECT_TRUE(window.mask().isEmpty());
    SetWindowRgn(&window, CreateRectRgn(0, 0, 0, 0), false);
    // An empty region gives a mask that is not empty yet has nothing inside the window's
    // rectangle, so the whole window is hidden; an empty mask would mean no shape at all.
    EXPECT_TRUE(window.mask().intersected(window.rect()).isEmpty());
    EXPECT_FALSE(window.mask().isEmpty());
    // Removing the shape frees the window's region, so TearDown sees the starting count.
    SetWindowRgn(&window, 0, false);
}

} // namespace
