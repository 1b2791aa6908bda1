/*
 * Checks the window helpers from FormPlacement: the return codes of MakeTranslucent, and how
 * LoadFormPosition, SaveFormPosition, LoadFormHeight and SaveFormHeight read and write a form's
 * place and height. These values are stored as text under SettingsKey() in HKEY_CURRENT_USER.
 * Stored values are in twips, so each expected number goes through vb::toPixels before it is
 * compared with the widget's pixel geometry. The Placement fixture writes the stored values
 * directly and reads them back, so each test can see both where the window went and whether the
 * stored text was rewritten.
 */
#include "monitor/windows/common/FormPlacement.h"
#include "common/FullRegistry.h"
#include "common/Misc.h"
#include "platform/files/Paths.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/SystemInfo.h"
#include "platform/runtime/widgets/Screen.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

// An alpha of 256 or -1 gives 1, a null window gives 2 and a valid call gives 0. Once an emulated
// version is set, the same valid call gives 3.
TEST(Translucency, ChecksVersionAndAlpha)
{
    QWidget window;
    EXPECT_EQ(1, MakeTranslucent(&window, 256));
    EXPECT_EQ(1, MakeTranslucent(&window, -1));
    EXPECT_EQ(0, MakeTranslucent(&window, 150));
    EXPECT_EQ(2, MakeTranslucent(nullptr, 150));
    vb::setEmulatedVersion({2, 6, 0, 6000, false});
    EXPECT_EQ(3, MakeTranslucent(&window, 150));
}

class Placement : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(200, 100);
        screenW = vb::ScreenWidth();
        screenH = vb::ScreenHeight();
        // This is the centre of the screen in twips for the 200 by 100 pixel window: half the
        // screen less half the window's size converted to twips. Any axis that gets recentred is
        // expected to land here.
        centreTop = screenH / 2 - vb::toTwips(100) / 2;
        centreLeft = screenW / 2 - vb::toTwips(200) / 2;
    }
    void store(const QString &top, const QString &left)
    {
        WriteRegistry(HKEY_CURRENT_USER, SettingsKey(), "MainFormTop", top);
        WriteRegistry(HKEY_CURRENT_USER, SettingsKey(), "MainFormLeft", left);
    }
    QString stored(const char *name) { return ReadRegistry(HKEY_CURRENT_USER, SettingsKey(), name, "<none>"); }

    QWidget window;
    int screenW = 0, screenH = 0, centreTop = 0, centreLeft = 0;
};

TEST_F(Placement, OffScreenEdgesAreCentredAtTheirBoundaries)
{
    // Each row stores a top and left pair, then gives the expected place and whether the loader
    // rewrote the stored values. The rows fix the limits: a top of -100 stays but -101 is
    // recentred, and a left of screenW - 100 stays but screenW - 99 is recentred. A top of screenH
    // - 99 is recentred. Only the axis past its limit moves, as the left of 300 kept beside a top
    // of -500 shows. Unreadable text loads as 0 without a write.
    struct Case {
        QString top, left;
        int expectTop, expectLeft;
        bool written;
    };
    const Case cases[] = {
        {"-100", "0", -100, 0, false},
        {"-101", "0", centreTop, 0, true},
        {"-500", "300", centreTop, 300, true},
        {"0", vb::NumText(screenW - 100), 0, screenW - 100, false},
        {"0", vb::NumText(screenW - 99), 0, centreLeft, true},
        {vb::NumText(screenH - 99), "0", centreTop, 0, true},
        {"abc", "15", 0, 15, false},
    };
    for (const Case &c : cases) {
        store(c.top, c.left);
        LoadFormPosition(&window, "MainForm");
        const QString what = c.top + "/" + c.left;
        EXPECT_EQ(vb::toPixels(c.expectTop), window.y()) << what.toStdString();
        EXPECT_EQ(vb::toPixels(c.expectLeft), window.x()) << what.toStdString();
        if (c.written) {
            EXPECT_EQ(vb::NumText(c.expectTop), stored("MainFormTop")) << what.toStdString();
            EXPECT_EQ(vb::NumText(c.expectLeft), stored("MainFormLeft")) << what.toStdString();
        } else {
            // Without a rewrite, the stored top keeps the exact text that was written, "abc"
            // included.
            EXPECT_EQ(c.top, stored("MainFormTop")) << what.toStdString();
        }
    }
}

TEST_F(Placement, FirstStartCentresWithoutWriting)
{
    LoadFormPosition(&window, "MainForm");
    EXPECT_EQ(vb::toPixels(centreTop), window.y());
    EXPECT_EQ(vb::toPixels(centreLeft), window.x());
    // Centring on first start leaves the registry empty; only SaveFormPosition stores the centred
    // place.
    EXPECT_EQ("<none>", stored("MainFormTop"));
    SaveFormPosition(&window, "MainForm");
    EXPECT_EQ(vb::NumText(centreTop), stored("MainFormTop"));
}

TEST_F(Placement, HeightRoundTripsAndDefaultsTo5000)
{
    // With nothing stored, the load succeeds and gives the default height of 5000 twips.
    EXPECT_TRUE(LoadFormHeight(&window, "FloatingForm"));
    EXPECT_EQ(vb::toPixels(5000), window.height());
    window.resize(200, 80);
    SaveFormHeight(&window, "FloatingForm");
    // 80 pixels stored as 1200 twips means 15 twips per pixel in this run. Unreadable height text
    // makes the load return false and leaves the height unchanged.
    EXPECT_EQ("1200", stored("FloatingFormHeight"));
    WriteRegistry(HKEY_CURRENT_USER, SettingsKey(), "FloatingFormHeight", "tall");
    EXPECT_FALSE(LoadFormHeight(&window, "FloatingForm"));
    EXPECT_EQ(80, window.height());
}
