/*
 * Tests the Transparent control, which takes the shape of its mask picture minus every pixel of
 * the mask colour. That shape becomes both the window region read back by GetWindowRgn and the Qt
 * widget mask that decides where mouse events land. hRgn hands out a new copy of the shape, offset
 * into host-window coordinates, which the caller must delete. Other tests cover mouse events
 * relayed in twips, drawing on the surface until Cls, saving and loading through a property bag,
 * cursors, and the Resize and Repaint signals. The fixture counts live GDI regions before each
 * test and expects the same count once the host and its child are destroyed, so every region taken
 * in a test is deleted there.
 */
#include "monitor/controls/transparent/Transparent.h"

#include "platform/gdi/SystemMetrics.h"

#include "tests/support/SameRegion.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using testsupport::SameRegion;

constexpr std::int32_t White = 0xFFFFFF;
// In &HBBGGRR order, 0x008CFF has red FF, green 8C and blue 00, the same orange that arrowPicture
// draws with.
constexpr std::int32_t Orange = 0x008CFF; // &HBBGGRR

// An upward arrow on white, 9 x 12 pixels: a triangle head over a shaft.
QImage arrowPicture()
{
    QImage image(9, 12, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QColor orange(0xFF, 0x8C, 0x00);
    // Row y of the head spans x = 4 - y to 4 + y, widening from 1 pixel at the top to 9 at row 4.
    // The shaft then fills columns 3 to 5 of rows 5 to 11.
    for (int y = 0; y < 5; ++y)
        for (int x = 4 - y; x <= 4 + y; ++x)
            image.setPixelColor(x, y, orange);
    for (int y = 5; y < 12; ++y)
        for (int x = 3; x <= 5; ++x)
            image.setPixelColor(x, y, orange);
    return image;
}

// The arrow's pixels, worked out from the drawing above.
QRegion arrowShape()
{
    QRegion shape;
    // Each head row is a one-pixel-high rectangle 2y + 1 wide starting at 4 - y, and the shaft is
    // a single 3 by 7 rectangle at (3, 5).
    for (int y = 0; y < 5; ++y)
        shape += QRect(4 - y, y, 2 * y + 1, 1);
    shape += QRect(3, 5, 3, 7);
    return shape;
}

QRegion regionData(HRGN region)
{
    // A handle that is not a live region records a failure and yields an empty QRegion, so the
    // calling test can continue.
    const auto data = gdi::regionData(region);
    EXPECT_TRUE(data.has_value()) << "not a live region";
    return data.value_or(QRegion());
}

QRegion windowRegionOf(QWidget *window)
{
    // GetWindowRgn copies into an existing region, so an empty one is created first and deleted
    // afterwards to keep the live count even.
    const HRGN copy = CreateRectRgn(0, 0, 0, 0);
    const int kind = GetWindowRgn(window, copy);
    // On RGN_ERROR the result is a 1 by 1 square at (-100, -100), which no expected shape matches.
    QRegion result = kind == RGN_ERROR ? QRegion(-100, -100, 1, 1) : regionData(copy);
    DeleteObject(copy);
    return result;
}

// The host offset of a control at (left, top) twips, rounded halves to even.
QPoint hostOffset(double left, double top)
{
    // nearbyint in the default rounding mode sends halves to the even neighbour: 7.5 twips is 0.5
    // px and gives 0, 22.5 gives 2 and 37.5 gives 2.
    return {static_cast<int>(std::nearbyint(left / 15 + GetSystemMetrics(SM_CXFRAME))),
            static_cast<int>(std::nearbyint(top / 15 + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME)))};
}

void sendMouse(QWidget *target, QEvent::Type type, QPoint position, Qt::MouseButton button)
{
    // A release event reports no buttons still held, and every event carries Shift.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(position), QPointF(target->mapToGlobal(position)), button, buttons,
                      Qt::ShiftModifier);
    QApplication::sendEvent(target, &event);
}

// A control with the arrow as its picture and white cut away, at (20, 60)
// twips in a host window.
class TransparentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        liveBefore = gdi::liveRegionCount();
        host = std::make_unique<QWidget>();
        host->resize(200, 150);
        // The host is the Qt parent, so host.reset() in TearDown destroys the control too.
        control = new Transparent(host.get());
        control->Move(20, 60);
        control->setMaskColor(White);
        control->setMaskPicture(arrowPicture());
    }

    void TearDown() override
    {
        host.reset();
        EXPECT_EQ(gdi::liveRegionCount(), liveBefore) << "regions leaked or were freed by someone else";
    }

    std::unique_ptr<QWidget> host;
    Transparent *control = nullptr;
    std::size_t liveBefore = 0;
};

TEST_F(TransparentTest, ShapeIsThePictureLessTheMaskColourAndTakesThePictureSize)
{
    // The control takes the 9 by 12 pixel picture size, which is 135 by 180 twips.
    EXPECT_EQ(control->size(), QSize(9, 12));
    EXPECT_FLOAT_EQ(control->Width(), 135);
    EXPECT_FLOAT_EQ(control->Height(), 180);
    EXPECT_TRUE(SameRegion(windowRegionOf(control), arrowShape()));
    EXPECT_TRUE(SameRegion(control->mask(), arrowShape())) << "the widget is cut to the same shape";

    // Mouse events reach the control only over the arrow.
    host->show();
    const QPoint origin = control->pos();
    // Points on the head and the shaft hit the control. The white corner (0, 0) and (1, 10) beside
    // the shaft fall through to the host.
    EXPECT_EQ(host->childAt(origin + QPoint(4, 1)), control);
    EXPECT_EQ(host->childAt(origin + QPoint(4, 10)), control);
    EXPECT_EQ(host->childAt(origin + QPoint(0, 0)), nullptr);
    EXPECT_EQ(host->childAt(origin + QPoint(1, 10)), nullptr);
}

TEST_F(TransparentTest, MaskColourDecidesWhatIsCutAway)
{
    // Cutting the orange away leaves the white around the arrow.
    control->setMaskColor(Orange);
    EXPECT_TRUE(SameRegion(windowRegionOf(control), QRegion(0, 0, 9, 12).subtracted(arrowShape())));

    // Setting the same colour twice reshapes twice to the same shape.
    QStringList changed;
    QObject::connect(control, &Transparent::PropertyChanged, [&changed](const QString &name) { changed << name; });
    // PropertyChanged fires on every set, even when the colour does not change.
    control->setMaskColor(White);
    const QRegion first = windowRegionOf(control);
    control->setMaskColor(White);
    EXPECT_TRUE(SameRegion(windowRegionOf(control), first));
    EXPECT_EQ(first, arrowShape());
    EXPECT_EQ(changed, QStringList({"MaskColor", "MaskColor"}));
}

TEST_F(TransparentTest, DefaultMaskColourIsTheButtonFace)
{
    auto *fresh = new Transparent(host.get());
    // The default mask colour is 0x8000000F. The picture is filled with the palette's Button
    // colour, so only its black pixel remains in the shape.
    EXPECT_EQ(fresh->MaskColor(), static_cast<std::int32_t>(0x8000000Fu));
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(fresh->palette().color(QPalette::Button));
    picture.setPixelColor(1, 1, Qt::black);
    fresh->setMaskPicture(picture);
    EXPECT_TRUE(SameRegion(windowRegionOf(fresh), QRegion(1, 1, 1, 1)));
}

TEST_F(TransparentTest, HRgnIsANewRegionInHostWindowCoordinates)
{
    const std::size_t live = gdi::liveRegionCount();
    // Each read creates a separate handle, which raises the live count by one.
    const HRGN first = control->hRgn();
    const HRGN second = control->hRgn();
    EXPECT_NE(first, second);
    EXPECT_EQ(gdi::liveRegionCount(), live + 2) << "each read hands out one new region";

    // 20 / 15 + frame and 60 / 15 + caption + frame, each rounded.
    const QPoint offset = hostOffset(20, 60);
    // 20 / 15 = 1.33 px, which rounds to 1 beyond the frame.
    EXPECT_EQ(offset.x(), 1 + GetSystemMetrics(SM_CXFRAME)) << "1.33 rounds down";
    EXPECT_TRUE(SameRegion(regionData(first), arrowShape().translated(offset)));

    // The caller owns it: deleting the first leaves the second and the control alone.
    EXPECT_EQ(DeleteObject(first), 1);
    EXPECT_TRUE(SameRegion(regionData(second), arrowShape().translated(offset)));
    EXPECT_TRUE(SameRegion(windowRegionOf(control), arrowShape()));
    EXPECT_EQ(DeleteObject(second), 1);
    EXPECT_EQ(gdi::liveRegionCount(), live);
}

TEST_F(TransparentTest, HRgnOffsetsRoundHalvesToEven)
{
    const int frame = GetSystemMetrics(SM_CXFRAME);
    struct Case {
        float left;
        int dx; // beyond the frame
    };
    // 7.5 twips is half a pixel, 22.5 one and a half.
    for (const Case c : {Case{7.5f, 0}, Case{22.5f, 2}, Case{37.5f, 2}, Case{29.9f, 2}, Case{0, 0}}) {
        control->Move(c.left, 60);
        const HRGN region = control->hRgn();
        EXPECT_EQ(regionData(region).boundingRect().left(), frame + c.dx + 0) << c.left;
        DeleteObject(region);
    }
}

TEST_F(TransparentTest, WithoutAPictureTheHostGetsItsWholeRectangleAndTheControlNothing)
{
    // An empty picture resets the host's window region to its whole 200 by 150 rectangle. hRgn
    // still returns a valid handle, but the region is empty.
    control->setMaskPicture(QImage());
    EXPECT_TRUE(SameRegion(windowRegionOf(host.get()), QRegion(0, 0, 200, 150)));
    const HRGN region = control->hRgn();
    EXPECT_TRUE(regionData(region).isEmpty()) << "an empty region adds nothing to a union";
    DeleteObject(region);

    // A control that never had a shape hands out an empty region too.
    Transparent fresh;
    const HRGN none = fresh.hRgn();
    EXPECT_NE(none, 0u);
    EXPECT_TRUE(regionData(none).isEmpty());
    DeleteObject(none);
}

TEST_F(TransparentTest, MouseEventsAreRelayedInTwips)
{
    struct Seen {
        QString what;
        int button, shift;
        float x, y;
    };
    std::vector<Seen> seen;
    auto record = [&seen](const char *what) {
        return [&seen, what](std::int16_t &Button, std::int16_t &Shift, float &X, float &y) {
            seen.push_back({what, Button, Shift, X, y});
        };
    };
    QObject::connect(control, &Transparent::MouseDown, record("down"));
    QObject::connect(control, &Transparent::MouseMove, record("move"));
    QObject::connect(control, &Transparent::MouseUp, record("up"));
    int clicks = 0;
    QObject::connect(control, &Transparent::Click, [&clicks] { ++clicks; });

    // Pixel (4, 2) becomes (60, 30) twips, with button 1 for left and shift 1. The move to y = 3
    // gives 45 twips, and the press followed by a release raises one Click.
    sendMouse(control, QEvent::MouseButtonPress, {4, 2}, Qt::LeftButton);
    sendMouse(control, QEvent::MouseMove, {4, 3}, Qt::LeftButton);
    sendMouse(control, QEvent::MouseButtonRelease, {4, 3}, Qt::LeftButton);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].what, "down");
    EXPECT_EQ(seen[0].button, 1);
    EXPECT_EQ(seen[0].shift, 1);
    EXPECT_FLOAT_EQ(seen[0].x, 60);
    EXPECT_FLOAT_EQ(seen[0].y, 30);
    EXPECT_EQ(seen[1].what, "move");
    EXPECT_FLOAT_EQ(seen[1].y, 45);
    EXPECT_EQ(seen[2].what, "up");
    EXPECT_EQ(clicks, 1);

    // A disabled control receives nothing.
    control->setEnabled(false);
    host->show();
    EXPECT_FALSE(control->Enabled());
    seen.clear();
    // Once the control is disabled, the press is not relayed at all.
    sendMouse(control, QEvent::MouseButtonPress, {4, 2}, Qt::LeftButton);
    EXPECT_TRUE(seen.empty());
}

TEST_F(TransparentTest, SurfaceDrawingSitsOverThePictureUntilCls)
{
    float x = 60, y = 15;
    std::int32_t blue = 0xFF0000;
    // Point_ takes twips, so (60, 15) is pixel (4, 1), which lies on the orange head.
    EXPECT_EQ(control->Point_(60, 15), Orange);
    control->PSet_(x, y, blue);
    EXPECT_EQ(control->Point_(60, 15), blue);
    // 74 / 15 and 29 / 15 fall below 5 and 2, so they land in the same pixel (4, 1).
    EXPECT_EQ(control->Point_(74, 29), blue) << "the same pixel";
    EXPECT_EQ(control->Point_(0, 0), White) << "the picture shows where nothing was drawn";
    EXPECT_EQ(control->Point_(-1, 0), -1);
    // x = -1 and x = 135, one past the 9-pixel width, lie outside the surface and return -1.
    EXPECT_EQ(control->Point_(135, 0), -1);
    // Cls removes the drawing and lets the picture show through again.
    control->Cls();
    EXPECT_EQ(control->Point_(60, 15), Orange);
    EXPECT_TRUE(SameRegion(windowRegionOf(control), arrowShape())) << "drawing does not change the shape";
}

TEST_F(TransparentTest, PropertiesLoadInOrderAndSaveOnlyWhatDiffers)
{
    vb::PropertyBag saved;
    // Only values that differ from the defaults are saved: the white mask colour, the picture and
    // pointer 7. Enabled and MouseIcon are left out, and a fresh control writes an empty bag.
    control->setMousePointer(7);
    control->UserControl_WriteProperties(saved);
    EXPECT_EQ(saved.ReadProperty("MaskColor").toInt(), White);
    EXPECT_TRUE(saved.contains("MaskPicture"));
    EXPECT_EQ(saved.ReadProperty("MousePointer").toInt(), 7);
    EXPECT_FALSE(saved.contains("Enabled"));
    EXPECT_FALSE(saved.contains("MouseIcon"));

    Transparent copy(nullptr);
    // The control has no parent, and loading the picture is what sizes and shapes it.
    copy.UserControl_ReadProperties(saved);
    EXPECT_EQ(copy.MaskColor(), White);
    EXPECT_EQ(copy.MousePointer(), 7);
    EXPECT_EQ(copy.size(), QSize(9, 12)) << "the picture's setter shapes the loaded control";
    EXPECT_TRUE(SameRegion(windowRegionOf(&copy), arrowShape()));

    vb::PropertyBag defaults;
    Transparent fresh;
    fresh.UserControl_WriteProperties(defaults);
    EXPECT_TRUE(defaults.values().isEmpty());
}

TEST_F(TransparentTest, PointerAndIconFollowTheProperties)
{
    control->setMousePointer(7);
    // Pointer 7 gives the vertical sizing cursor. Pointer 99 with an icon set gives a bitmap
    // cursor, and pointer 0 clears the widget's own cursor so the host's cursor shows.
    EXPECT_EQ(control->cursor().shape(), Qt::SizeVerCursor);
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    control->setMouseIcon(icon);
    control->setMousePointer(99);
    EXPECT_EQ(control->cursor().shape(), Qt::BitmapCursor);
    control->setMousePointer(0);
    EXPECT_FALSE(control->testAttribute(Qt::WA_SetCursor)) << "the default pointer is the host's";
}

TEST_F(TransparentTest, ResizeAndRepaintAreRaised)
{
    int resized = 0;
    int repainted = 0;
    QObject::connect(control, &Transparent::Resize, [&resized] { ++resized; });
    QObject::connect(control, &Transparent::Repaint, [&repainted] { ++repainted; });
    QImage wide(20, 5, QImage::Format_RGB32);
    wide.fill(Qt::black);
    // The 20 by 5 picture raises one Resize, and having no white to cut away, it gives the full
    // rectangle as the shape.
    control->setMaskPicture(wide);
    EXPECT_EQ(resized, 1);
    // Grabbing paints the widget, which raises Repaint and shows the black picture.
    const QImage painted = control->grab().toImage();
    EXPECT_GE(repainted, 1);
    EXPECT_EQ(painted.pixelColor(3, 2), QColor(Qt::black)) << "the picture is what the surface shows";
    EXPECT_TRUE(SameRegion(windowRegionOf(control), QRegion(0, 0, 20, 5)));
}

} // namespace
