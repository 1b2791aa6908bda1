/*
 * Tests the floating bars window: how it loads settings from the globals and the main-window
 * state, how it cuts its window region to the symbols and lit bars, its tooltips, where it is
 * placed and how it stores that, its opacity, and the lower-edge resize drag. The fixture creates
 * a fresh form for each test. It records the live GDI region count before the form exists and
 * checks the count after destroying it, so every test also checks region ownership. The helpers
 * read the window's actual region and rebuild the expected one from the controls' real pixels and
 * bars. Tests that reload the form reset it first, and the placement tests rely on settings
 * persisting in the registry.
 */
#include "monitor/windows/floating/frmFloating.h"

#include "common/FullRegistry.h"
#include "monitor/controls/bargraph/Bargraph.h"
#include "monitor/controls/transparent/Transparent.h"
#include "monitor/core/Module1.h"
#include "platform/gdi/Regions.h"
#include "platform/gdi/SystemMetrics.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/SystemInfo.h"
#include "platform/runtime/widgets/Screen.h"

#include "tests/support/SameRegion.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QThread>
#include <QToolTip>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

namespace {

using testsupport::SameRegion;

QRegion windowRegionOf(QWidget *window)
{
    // Starts with an empty region as the destination for the copy. An error result, or a
    // conversion that fails, gives an empty QRegion. The copy is always deleted, so this helper
    // never shifts the live region count that TearDown checks.
    const HRGN copy = CreateRectRgn(0, 0, 0, 0);
    const int kind = GetWindowRgn(window, copy);
    const QRegion result = kind == RGN_ERROR ? QRegion() : gdi::regionData(copy).value_or(QRegion());
    DeleteObject(copy);
    return result;
}

// A bar counts as lit when its BackStyle is 1, the same test that visibleParts uses. For example,
// a value of 50 on a 0 to 100 meter of 60 bars gives 30.
int litBars(const Bargraph &meter)
{
    int lit = 0;
    for (int i = 0; i < meter.Label1Count(); ++i)
        lit += meter.Label1(i)->BackStyle() == 1 ? 1 : 0;
    return lit;
}

// What the window should show, taken from where its controls really are:
// every non-white pixel of each symbol and every lit bar of each meter.
QRegion visibleParts(frmFloating &form, bool withMeters = true)
{
    QRegion expected;
    for (int i = 0; i < 3; ++i) {
        Transparent *symbol = form.Transparent1(i);
        // The mask ignores the alpha byte, so only pure white RGB is left out. Each remaining
        // pixel is mapped into form coordinates as a 1x1 rectangle.
        const QImage &picture = symbol->MaskPicture();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if ((picture.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                    expected += QRect(symbol->mapTo(&form, QPoint(x, y)), QSize(1, 1));
    }
    // With withMeters false, the meters add nothing, which matches a state where no bar is lit.
    for (int i = 0; withMeters && i < 3; ++i) {
        Bargraph *meter = form.Bargraph1(i);
        for (int k = 0; k < meter->Label1Count(); ++k) {
            const BarLabel *bar = meter->Label1(k);
            if (bar->BackStyle() == 1)
                expected += QRect(bar->mapTo(&form, QPoint(0, 0)), bar->size());
        }
    }
    return expected;
}

void sendMouse(QWidget *target, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButton button)
{
    // A release reports no buttons held, while a press or move reports the given button. sendEvent
    // delivers synchronously, so the effects are visible when this returns.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

QString stored(const QString &name) { return ReadRegistry(HKEY_CURRENT_USER, SettingsKey(), name, "<none>"); }

void store(const QString &name, const QString &value) { WriteRegistry(HKEY_CURRENT_USER, SettingsKey(), name, value); }

class FloatingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before the form is built, so the form's own regions must all be gone by TearDown.
        liveBefore = gdi::liveRegionCount();
        globals.DownloadColor = 0xFF0000;
        globals.UploadColor = 0x00FF00;
        globals.PingColor = 0xFF00FF;
        // Main window left edge in twips. The placement test expects the form at 6000 - 100 - its
        // width.
        main.Left = 6000;
        main.Max = {100, 100, 100};
        main.Min = {0, 0, 0};
        form = makeForm();
    }

    void TearDown() override
    {
        // The form is destroyed before counting, because its regions are released with it.
        form.reset();
        EXPECT_EQ(gdi::liveRegionCount(), liveBefore) << "regions leaked or were freed by someone else";
    }

    std::unique_ptr<frmFloating> makeForm()
    {
        // The lambda returns main each time it is called. A change to main made after construction
        // but before loading, such as new limits, is therefore what the form gets.
        return std::make_unique<frmFloating>(globals, [this] { return main; });
    }

    void setValues(int download, int upload, int ping)
    {
        form->Bargraph1(0)->setValue(download);
        form->Bargraph1(1)->setValue(upload);
        form->Bargraph1(2)->setValue(ping);
    }

    Module1::Globals globals;
    frmFloating::MainFormState main;
    std::unique_ptr<frmFloating> form;
    std::size_t liveBefore = 0;
};

TEST_F(FloatingTest, LoadTakesColoursLimitsAndHeightAndStaysOnTop)
{
    main.Max = {500, 400, 300};
    main.Min = {1, 2, 3};
    // Construction alone does not load. The first access to a meter does.
    EXPECT_FALSE(form->Loaded());
    Bargraph *download = form->Bargraph1(0);
    EXPECT_TRUE(form->Loaded()) << "reaching a meter loads the window";
    EXPECT_EQ(form->windowTitle(), "Floating Bars");
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(form->Bargraph1(i)->Max(), main.Max[std::size_t(i)]);
        EXPECT_EQ(form->Bargraph1(i)->Min(), main.Min[std::size_t(i)]);
        EXPECT_EQ(form->Bargraph1(i)->Bars(), 60);
        EXPECT_TRUE(form->Bargraph1(i)->RightToLeft());
    }
    EXPECT_EQ(download->ForeColor(), 0xFF0000);
    EXPECT_EQ(form->Bargraph1(1)->ForeColor(), 0x00FF00);
    EXPECT_EQ(form->Bargraph1(2)->ForeColor(), 0xFF00FF);
    // Height 5000 twips when none is stored; the meters get 5000 - 870,
    // which they snap down to whole pixels per bar (900 twips steps).
    EXPECT_EQ(form->height(), vb::toPixels(5000));
    // 5000 - 870 = 4130 twips holds four whole 900-twip steps, hence 3600.
    EXPECT_FLOAT_EQ(download->Height(), 3600);
    // The symbols take their pictures' sizes.
    EXPECT_EQ(form->Transparent1(0)->size(), QSize(13, 18));
    EXPECT_EQ(form->Transparent1(1)->size(), QSize(13, 18));
    EXPECT_EQ(form->Transparent1(2)->size(), QSize(21, 18));
    // 715 twips asked for, but never narrower than the controls and the frame.
    EXPECT_GE(form->width(), vb::toPixels(715));
    // The right edge of the widest, 21-pixel symbol in form coordinates is a lower bound for the
    // width.
    EXPECT_GE(form->width(), form->Transparent1(2)->mapTo(form.get(), QPoint(21, 0)).x());
}

TEST_F(FloatingTest, RegionIsTheSymbolsAndTheLitSegmentsOnly)
{
    // On 0 to 100 meters of 60 bars, these values light 30, 60 and 0 bars.
    setValues(50, 100, 0);
    EXPECT_EQ(litBars(*form->Bargraph1(0)), 30);
    EXPECT_EQ(litBars(*form->Bargraph1(1)), 60);
    EXPECT_EQ(litBars(*form->Bargraph1(2)), 0);
    const QRegion region = windowRegionOf(form.get());
    EXPECT_TRUE(SameRegion(region, visibleParts(*form)));
    EXPECT_TRUE(SameRegion(form->mask(), region)) << "the window is cut to its region";

    // The lit half of the download meter is its lower half.
    Bargraph *download = form->Bargraph1(0);
    // Inset 2 pixels from each end, so both points fall inside a bar rather than on an edge.
    const QPoint top = download->mapTo(form.get(), QPoint(2, 2));
    const QPoint bottom = download->mapTo(form.get(), QPoint(2, download->height() - 2));
    EXPECT_FALSE(region.contains(top));
    EXPECT_TRUE(region.contains(bottom));

    // With every value at zero, the meters contribute nothing.
    setValues(0, 0, 0);
    EXPECT_TRUE(SameRegion(windowRegionOf(form.get()), visibleParts(*form, false))) << "nothing lit: the symbols alone";
}

TEST_F(FloatingTest, AValueAboveMaxLightsEveryBarThenRaisesMax)
{
    Bargraph *ping = form->Bargraph1(2);
    int litWhenShaped = -1;
    // Records the lit count while Change is being emitted, which is the moment the window is
    // reshaped.
    QObject::connect(ping, &Bargraph::Change, [&] { litWhenShaped = litBars(*ping); });
    ping->setValue(250);
    // 250 on the old Max of 100 lights all 60 bars.
    EXPECT_EQ(litWhenShaped, 60) << "drawn on the old scale";
    EXPECT_TRUE(SameRegion(windowRegionOf(form.get()), visibleParts(*form)));
    EXPECT_EQ(ping->Max(), 250);
    ping->setValue(125);
    // 125 of the raised Max of 250 is half, so 30 bars.
    EXPECT_EQ(litBars(*ping), 30) << "the next value is drawn on the new scale";

    // A value at or below Max leaves it alone, whatever the meter's Min.
    ping->setValue(100);
    EXPECT_EQ(ping->Max(), 250);
}

TEST_F(FloatingTest, NoRegionLeaksOverAThousandChanges)
{
    form->Show();
    // One round of values first, so that any regions made by the first show and the first values
    // are already counted in steady.
    setValues(1, 1, 1);
    const std::size_t steady = gdi::liveRegionCount();
    for (int n = 0; n < 1000; ++n)
        form->Bargraph1(n % 3)->setValue((n * 37) % 140);
    EXPECT_EQ(gdi::liveRegionCount(), steady);
    EXPECT_TRUE(SameRegion(windowRegionOf(form.get()), visibleParts(*form)));

    // Unloading frees the window's region; the controls keep theirs.
    form->Unload();
    // Exactly one region, the window's own, goes away.
    EXPECT_EQ(gdi::liveRegionCount(), steady - 1);
    form->Show();
    form->Bargraph1(0)->setValue(20);
    // Showing again and making a change restores exactly that one region.
    EXPECT_EQ(gdi::liveRegionCount(), steady);
}

TEST_F(FloatingTest, ToolTipTexts)
{
    struct Case {
        int index;
        std::int32_t value;
        std::int16_t pingTranslate;
        const char *text;
    };
    // A non-zero pingTranslate, whether 1 or -1, turns the ping unit into KBps. Indexes other than
    // 0 and 2, such as 5 and -1, produce the upload text.
    for (const Case &c :
         {Case{0, 12, 0, "Download = 12 KBps"}, Case{1, 7, 0, "Upload = 7 KBps"}, Case{2, 30, 0, "Ping = 30 mSec"},
          Case{2, 30, 1, "Ping = 30 KBps"}, Case{2, -4, -1, "Ping = -4 KBps"}, Case{5, 3, 0, "Upload = 3 KBps"},
          Case{-1, 0, 0, "Upload = 0 KBps"}})
        EXPECT_EQ(frmFloating::MeterToolTip(c.index, c.value, c.pingTranslate), c.text) << c.index << " " << c.value;

    // A change sets the text on the meter and then on its symbol.
    form->Bargraph1(2)->setValue(42);
    EXPECT_EQ(form->Bargraph1(2)->ToolTipText(), "Ping = 42 mSec");
    EXPECT_EQ(form->Bargraph1(2)->toolTip(), "Ping = 42 mSec") << "the whole meter shows it";
    EXPECT_EQ(form->Transparent1(2)->toolTip(), "Ping = 42 mSec");
    // The new value is seen by the next change, so the form reads PingTranslate when a change
    // happens, not only at load.
    globals.PingTranslate = 1;
    form->Bargraph1(2)->setValue(43);
    EXPECT_EQ(form->Transparent1(2)->toolTip(), "Ping = 43 KBps");
    form->Bargraph1(0)->setValue(1234);
    EXPECT_EQ(form->Transparent1(0)->toolTip(), "Download = 1234 KBps");
    // Meter 1 was never changed, so its symbol has no text yet.
    EXPECT_EQ(form->Transparent1(1)->toolTip(), "") << "only the changed meter's texts";
}

TEST_F(FloatingTest, ToolTipsShowOverTheInactiveWindowAndFollowTheValue)
{
    form->Show();
    // The user works in another window, away from the bars.
    QWidget other;
    other.setGeometry(0, 0, 120, 80);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == &other; }));
    // Keeps the cursor over the bars from also being over the active window.
    ASSERT_FALSE(form->geometry().intersects(other.frameGeometry()));
    ASSERT_FALSE(form->isActiveWindow());

    struct Case {
        int index;
        bool overSymbol;
        std::int32_t first;
        std::int32_t next;
        const char *firstText;
        const char *nextText;
    };
    for (const Case &c : {Case{0, false, 50, 40, "Download = 50 KBps", "Download = 40 KBps"},
                          Case{2, true, 30, 31, "Ping = 30 mSec", "Ping = 31 mSec"}}) {
        SCOPED_TRACE(c.firstText);
        form->Bargraph1(c.index)->setValue(c.first);
        // Over the symbol's own shape, or over the lowest bar, which stays lit at both values.
        QPoint over = form->Bargraph1(c.index)->Label1(59)->mapToGlobal(QPoint(1, 1));
        if (c.overSymbol) {
            Transparent *symbol = form->Transparent1(c.index);
            ASSERT_FALSE(symbol->mask().isEmpty());
            // The centre of the mask's first rectangle lies inside the symbol's shape.
            over = symbol->mapToGlobal(symbol->mask().begin()->center());
        }
        QCursor::setPos(over);
        ASSERT_TRUE(testsupport::waitUntil([&] { return QToolTip::isVisible() && QToolTip::text() == c.firstText; }))
            << "shown: " << QToolTip::isVisible() << " " << QToolTip::text().toStdString();

        // The next tick's value reaches the text that is showing.
        {
            // The change is made inside a CheapYields scope, as the ticks in the next test are.
            vb::CheapYields tick;
            form->Bargraph1(c.index)->setValue(c.next);
        }
        EXPECT_TRUE(testsupport::waitUntil([&] { return QToolTip::isVisible() && QToolTip::text() == c.nextText; }))
            << "shown: " << QToolTip::isVisible() << " " << QToolTip::text().toStdString();
        // Showing and updating the tooltip must not activate the floating window.
        EXPECT_EQ(QApplication::activeWindow(), &other);
        QToolTip::hideText();
    }
}

TEST_F(FloatingTest, EveryTickReshapesTheWindow)
{
    form->Show();
    // A tick sets all three values between its yields, and the window takes
    // its new shape once the tick is over; every tick must get there.
    for (const std::array<int, 3> &values :
         {std::array<int, 3>{50, 100, 0}, {10, 20, 30}, {90, 0, 60}, {0, 0, 0}, {100, 5, 70}}) {
        {
            vb::CheapYields tick;
            setValues(values[0], values[1], values[2]);
            // DoEvents runs while the scope is still open. The region is only compared after the
            // scope ends.
            vb::DoEvents();
        }
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(form->Bargraph1(int(i))->Value(), values[i]);
        EXPECT_TRUE(SameRegion(windowRegionOf(form.get()), visibleParts(*form)))
            << values[0] << " " << values[1] << " " << values[2];
    }
}

TEST_F(FloatingTest, FirstShowStandsLeftOfTheMainWindowAndADragIsKept)
{
    form->Show();
    const int widthTwips = form->width() * 15;
    // The width is converted to twips at 15 per pixel, and the form's right edge is kept 100 twips
    // left of main.Left.
    EXPECT_EQ(form->x(), vb::toPixels(6000 - 100 - widthTwips));
    // Top as LoadFormPosition centred it, and nothing written.
    EXPECT_NEAR(form->y() * 15 + 4470 / 2, vb::ScreenHeight() / 2, 15);
    EXPECT_EQ(stored("FloatingFormTop"), "<none>");
    EXPECT_EQ(stored("FloatingFormLeft"), "<none>");

    // Drag it by a symbol (the offscreen system refuses to move windows, so
    // the window follows the mouse itself).
    QCursor::setPos(200, 200);
    std::int16_t button = 1, shift = 0;
    float x = 30, y = 30;
    // Button 1 on a symbol starts the drag. The mouse then moves from (200, 200) to (260, 230), so
    // the form should move by (60, 30).
    form->Transparent1_MouseDown(0, button, shift, x, y);
    const QPoint before = form->pos();
    sendMouse(form.get(), QEvent::MouseMove, {5, 5}, {260, 230}, Qt::LeftButton);
    sendMouse(form.get(), QEvent::MouseButtonRelease, {5, 5}, {260, 230}, Qt::LeftButton);
    EXPECT_EQ(form->pos(), before + QPoint(60, 30));
    // Positions are stored in twips, which is pixels times 15.
    EXPECT_EQ(stored("FloatingFormTop"), QString::number(form->y() * 15));
    EXPECT_EQ(stored("FloatingFormLeft"), QString::number(form->x() * 15));
    const QPoint dragged = form->pos();

    // A restart opens where it was dragged, whatever the main window does.
    form.reset();
    // A different main window position must not matter once a position is stored.
    main.Left = 3000;
    form = makeForm();
    form->Show();
    EXPECT_EQ(form->pos(), dragged);
}

TEST_F(FloatingTest, AStoredTopCountsUnlessItIs32000)
{
    store("FloatingFormTop", "1200");
    store("FloatingFormLeft", "1500");
    form->Show();
    // 1500 / 15 = 100 and 1200 / 15 = 80.
    EXPECT_EQ(form->pos(), QPoint(100, 80));

    // 32000 twips lies below this screen: the placement centres the top and
    // stores it, and from then on a top is stored; the left edge is kept.
    form.reset();
    store("FloatingFormTop", "32000");
    form = makeForm();
    form->Show();
    EXPECT_EQ(form->x(), 100);
    EXPECT_NE(stored("FloatingFormTop"), "32000");
    EXPECT_NEAR(stored("FloatingFormTop").toDouble() + 4470 / 2, vb::ScreenHeight() / 2, 15);
}

TEST_F(FloatingTest, FirstShowBesideAMainWindowAtTheLeftEdgeStaysOnScreen)
{
    main.Left = 0;
    form->Show();
    // 0 - 100 - width would be off screen, so the form is centred horizontally instead. This is
    // computed in twips and converted back to pixels.
    EXPECT_EQ(form->x(), vb::toPixels(vb::ScreenWidth() / 2 - form->width() * 15 / 2));
}

TEST_F(FloatingTest, PressesWithOtherButtonsMoveNothingButStoreThePosition)
{
    form->Show();
    QCursor::setPos(200, 200);
    const QPoint before = form->pos();
    // Button 2 takes the Form_MouseDown path, which does not start a drag.
    std::int16_t button = 2, shift = 0;
    float x = 0, y = 0;
    form->Form_MouseDown(button, shift, x, y);
    sendMouse(form.get(), QEvent::MouseMove, {5, 5}, {260, 230}, Qt::RightButton);
    EXPECT_EQ(form->pos(), before);
    // Even without a move, the current top is written in twips.
    EXPECT_EQ(stored("FloatingFormTop"), QString::number(before.y() * 15));
}

TEST_F(FloatingTest, OpacityComesFromTheSettings)
{
    struct Case {
        const char *value;
        double opacity;
    };
    // With no setting or a non-numeric one, the opacity is 150. 300 is capped at 255, and the
    // window opacity is the value divided by 255.
    for (const Case &c : {Case{nullptr, 150}, Case{"200", 200}, Case{"abc", 150}, Case{"300", 255}}) {
        // Reset first, because the opacity is read when a new form is made and shown.
        form.reset();
        if (c.value)
            store("FloatingBarsOpacity", c.value);
        form = makeForm();
        form->Show();
        EXPECT_NEAR(form->windowOpacity(), c.opacity / 255, 0.01) << (c.value ? c.value : "none");
    }

    // Opaque on systems other than Windows 2000 and XP.
    form.reset();
    store("FloatingBarsOpacity", "100");
    // With this emulated version, even a stored 100 leaves the window fully opaque.
    vb::setEmulatedVersion({1, 4, 10, 1998, false});
    form = makeForm();
    form->Show();
    EXPECT_DOUBLE_EQ(form->windowOpacity(), 1.0);
}

TEST_F(FloatingTest, TheLowerEndOfAMeterShowsTheSizingPointer)
{
    form->Show();
    setValues(100, 100, 100);
    Bargraph *meter = form->Bargraph1(1);
    std::int16_t button = 0, shift = 0;
    float x = 10;
    // 45 twips above the meter's lower end is the boundary. At that point the default pointer
    // stays, and one twip lower it becomes 7.
    float y = meter->Height() - 45;
    form->Bargraph1_MouseMove(1, button, shift, x, y);
    EXPECT_EQ(form->MousePointer(), 0) << "exactly 45 twips above the end keeps the default";
    y += 1;
    form->Bargraph1_MouseMove(1, button, shift, x, y);
    EXPECT_EQ(form->MousePointer(), 7);
    // Pointer 7 also sets the vertical sizing cursor on the form.
    EXPECT_EQ(form->cursor().shape(), Qt::SizeVerCursor);
    form->Transparent1_MouseMove(0, button, shift, x, y);
    EXPECT_EQ(form->MousePointer(), 0) << "over a symbol the pointer is the default again";

    // Through the meter's own events: the lowest bar, 3 pixels down.
    BarLabel *lowest = meter->Label1(59);
    // Reaches the form's handler through the bar's own mouse events. The lowest bar, 3 pixels
    // down, is within the sizing zone.
    sendMouse(lowest, QEvent::MouseMove, {2, 3}, lowest->mapToGlobal(QPoint(2, 3)), Qt::NoButton);
    EXPECT_EQ(form->MousePointer(), 7);
    BarLabel *highest = meter->Label1(0);
    // The highest bar is far from the lower end, so the pointer returns to the default.
    sendMouse(highest, QEvent::MouseMove, {2, 1}, highest->mapToGlobal(QPoint(2, 1)), Qt::NoButton);
    EXPECT_EQ(form->MousePointer(), 0);
}

TEST_F(FloatingTest, DraggingTheLowerEndSizesTheWindowAndTheMeters)
{
    form->Show();
    setValues(100, 50, 25);
    Bargraph *meter = form->Bargraph1(0);
    BarLabel *lowest = meter->Label1(59);
    const QPoint press = lowest->mapToGlobal(QPoint(2, 3));
    QCursor::setPos(press);
    sendMouse(lowest, QEvent::MouseMove, {2, 3}, press, Qt::NoButton);
    // The press must land where the sizing pointer is showing, or it will not start a resize.
    ASSERT_EQ(form->MousePointer(), 7);
    sendMouse(lowest, QEvent::MouseButtonPress, {2, 3}, press, Qt::LeftButton);
    const int before = form->height();
    // Later moves go to the form, which follows the drag with the button still held.
    sendMouse(form.get(), QEvent::MouseMove, {2, 3}, press + QPoint(0, 90), Qt::LeftButton);
    sendMouse(form.get(), QEvent::MouseButtonRelease, {2, 3}, press + QPoint(0, 90), Qt::LeftButton);
    EXPECT_EQ(form->height(), before + 90);
    EXPECT_EQ(stored("FloatingFormHeight"), "<none>") << "the height is stored at unload";
    // 5000 + 1350 - 870 twips snapped down to 900 twips steps.
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(form->Bargraph1(i)->Height(), 5400) << i;

    // Once the resize has been handled, the meters are lit again and the
    // window reshaped to where their bars now are.
    QCoreApplication::processEvents();
    EXPECT_TRUE(SameRegion(windowRegionOf(form.get()), visibleParts(*form)));

    form->Unload();
    // Unload writes the new height in twips.
    EXPECT_EQ(stored("FloatingFormHeight"), QString::number((before + 90) * 15));
    EXPECT_FALSE(form->isVisible());

    form.reset();
    form = makeForm();
    form->Show();
    // A fresh form reads the stored height back.
    EXPECT_EQ(form->height(), before + 90);
}

TEST_F(FloatingTest, ShowShapesTheWindowBeforeAnyValueArrives)
{
    form->Show();
    EXPECT_TRUE(form->isVisible());
    // Show alone shapes the window: the symbols with no lit bars.
    EXPECT_TRUE(SameRegion(windowRegionOf(form.get()), visibleParts(*form, false)));
    // Show also sets the zero-value tooltip texts.
    EXPECT_EQ(form->Transparent1(0)->toolTip(), "Download = 0 KBps");
}

TEST_F(FloatingTest, UnloadIsHarmlessWhenNotLoadedAndAReloadStartsAfresh)
{
    form->Unload();
    // Unloading a form that was never loaded stores nothing.
    EXPECT_EQ(stored("FloatingFormHeight"), "<none>");

    form->Show();
    setValues(70, 70, 70);
    form->Unload();
    EXPECT_FALSE(form->Loaded());
    EXPECT_EQ(stored("FloatingFormHeight"), QString::number(form->height() * 15));

    // The new limits are picked up because reloading reads the main-window state again.
    main.Max = {10, 20, 30};
    form->Show();
    EXPECT_EQ(form->Bargraph1(0)->Value(), 0) << "the meters start from their design values";
    // The value goes back to 0 on reload, and the new Max of 30 applies.
    EXPECT_EQ(form->Bargraph1(2)->Max(), 30);
    EXPECT_TRUE(SameRegion(windowRegionOf(form.get()), visibleParts(*form, false)));
}

} // namespace
