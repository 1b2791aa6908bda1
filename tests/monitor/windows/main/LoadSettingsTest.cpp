/*
 * Tests LoadSettings, which reads the settings key under HKEY_CURRENT_USER into Module1::Globals
 * and applies the values to the frmMain form's menus, frames, timer, bar graph and graph. The
 * Loader fixture builds a FakeNetwork, a Globals and a form over them, refreshes the adaptor list
 * and shrinks the sample buffers to two columns so growth can be seen. store writes one registry
 * value. Each test stores values, calls LoadSettings, then reads back both the globals and the
 * named controls.
 */
#include "monitor/windows/main/LoadSettings.h"
#include "common/FullRegistry.h"
#include "monitor/core/Module1.h"
#include "monitor/windows/main/frmMain.h"
#include "tests/monitor/core/sampler/FakeNetwork.h"
#include "tests/monitor/windows/main/MainWindowControls.h"

#include <QAction>
#include <QGroupBox>

#include "monitor/controls/bargraph/Bargraph.h"
#include "monitor/controls/graph/Graph.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class Loader : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.sampler().adaptors().UpdateAdaptors(true); // eight interfaces: indexes 0 to 7
        // Two columns to start with, so tests can see LoadSettings grow the buffers to
        // UpdateSamples plus one.
        m.SaveArray.redim(4, 2, false);
        m.SaveDateArray.assign(2, {});
        m.SavePerSecondArray.assign(2, 0);
    }
    void store(const QString &name, const QString &value)
    {
        WriteRegistry(HKEY_CURRENT_USER, SettingsKey(), name, value);
    }
    template <typename T> T *child(const char *name) const { return control<T>(form, name); }

    // Declared before form, so the network exists when frmMain is constructed.
    FakeNetwork network{8, 2};
    Module1::Globals m;
    frmMain form{m};
};

} // namespace

TEST_F(Loader, AnEmptyKeyGivesEveryDefault)
{
    // With nothing stored, WatchingIP takes DefaultAdaptor, here 2, rather than a fixed index.
    m.DefaultAdaptor = 2;
    LoadSettings(form);
    EXPECT_TRUE(m.ShowFloatingBars);
    EXPECT_TRUE(m.ShowSystrayBars);
    EXPECT_FALSE(m.ShowSystrayValues);
    EXPECT_FALSE(m.EnablePing);
    EXPECT_EQ("Ping Disabled", control<QGroupBox>(form, "XPFrame1", 7)->title());
    EXPECT_FALSE(m.DisplayBytes);
    EXPECT_EQ(1, m.ShowSystrayTypeValues);
    EXPECT_FALSE(m.StartInSystray);
    EXPECT_EQ("&Hide Floating Bars", child<QAction>("mnuFloating")->text());
    EXPECT_EQ("&Hide Floating Bars", child<QAction>("mnuShowFloatingBarsR")->text());
    EXPECT_EQ(2, m.WatchingIP);
    EXPECT_EQ(16711680, m.DownloadColor);
    EXPECT_EQ(65280, m.UploadColor);
    EXPECT_EQ(16711935, m.PingColor);
    EXPECT_EQ(16777215, m.GraphColor);
    EXPECT_EQ(1, m.GraphSample);
    EXPECT_EQ(1, m.BarSample);
    EXPECT_TRUE(m.AutomaticLimits);
    EXPECT_FLOAT_EQ(100, m.MaxLimits);
    EXPECT_FLOAT_EQ(0, m.MinLimits);
    EXPECT_EQ(3, m.GraphDisplay);
    EXPECT_EQ(3, m.BarDisplay);
    EXPECT_EQ(0, m.UseCSV);
    EXPECT_EQ(2000, m.SamplesPerSecond);
    EXPECT_EQ(2000, child<vb::Timer>("Timer1")->Interval());
    EXPECT_FALSE(child<vb::Timer>("Timer1")->Enabled());
    // UpdateSamples defaults to the text "500", and the buffers below grow to 501 columns, one
    // more than that count.
    EXPECT_EQ("500", m.UpdateSamples);
    EXPECT_EQ(501, m.SaveArray.columns());
    EXPECT_EQ(4, m.SaveArray.rows());
    EXPECT_EQ(501u, m.SaveDateArray.size());
    EXPECT_EQ(501u, m.SavePerSecondArray.size());
    EXPECT_EQ(30, m.PurgeAfter);
    EXPECT_EQ(24, m.EstimateUsage);
    EXPECT_FALSE(m.PingHost.isEmpty());
    EXPECT_EQ(2000, m.PingmSeconds);
    EXPECT_EQ(1, m.PingCountdown);
    EXPECT_EQ(1000, m.PacketSize);
    EXPECT_EQ(10, m.PingSample);
    EXPECT_EQ(500, m.PingTimeout);
    EXPECT_EQ(3, m.PingDisplay);
    EXPECT_EQ(0, m.PingDisplayGraph);
    EXPECT_EQ(0, m.PingTranslate);
}

TEST_F(Loader, TextFormsAndConversions)
{
    struct Case {
        const char *name;
        const char *stored;
        std::function<double()> read;
        double expected;
    };
    auto &g = m;
    // Booleans accept true and false in any case and numbers ("0" false, "-1" true), and
    // unreadable text keeps the default. Numbers take their leading numeric prefix ("3 (eth0)"
    // gives 3, "400ms" 400) and round half to even ("2.5" gives 2, "3.5" gives 4). Out-of-range
    // values such as "40000" and "99999999999" fall back to the default, while SamplesPerSecond of
    // 0 or below becomes 1000 and a PingTimeout of 3000 becomes 1000.
    const Case cases[] = {
        {"ShowFloatingBars", "false", [&] { return double(g.ShowFloatingBars); }, 0},
        {"ShowFloatingBars", "FALSE", [&] { return double(g.ShowFloatingBars); }, 0},
        {"ShowFloatingBars", "0", [&] { return double(g.ShowFloatingBars); }, 0},
        {"ShowFloatingBars", "maybe", [&] { return double(g.ShowFloatingBars); }, 1},
        {"ShowSystrayValues", "True", [&] { return double(g.ShowSystrayValues); }, 1},
        {"ShowSystrayValues", "-1", [&] { return double(g.ShowSystrayValues); }, 1},
        {"EnablePing", "true", [&] { return double(g.EnablePing); }, 1},
        {"ShowSystrayTypeValues", " 0", [&] { return double(g.ShowSystrayTypeValues); }, 0},
        {"ShowSystrayTypeValues", "2.5", [&] { return double(g.ShowSystrayTypeValues); }, 2},
        {"ShowSystrayTypeValues", "3.5", [&] { return double(g.ShowSystrayTypeValues); }, 4},
        {"ShowSystrayTypeValues", "40000", [&] { return double(g.ShowSystrayTypeValues); }, 1},
        {"ShowSystrayTypeValues", "1x", [&] { return double(g.ShowSystrayTypeValues); }, 1},
        {"WatchingIP", " 3", [&] { return double(g.WatchingIP); }, 3},
        {"WatchingIP", "3 (eth0)", [&] { return double(g.WatchingIP); }, 3},
        {"WatchingIP", "eth0", [&] { return double(g.WatchingIP); }, 0},
        {"WatchingIP", "-1", [&] { return double(g.WatchingIP); }, -1},
        {"WatchingIP", "-7", [&] { return double(g.WatchingIP); }, 5},
        {"WatchingIP", "7", [&] { return double(g.WatchingIP); }, 7},
        {"WatchingIP", "8", [&] { return double(g.WatchingIP); }, 5},
        {"DownloadColor", "255", [&] { return double(g.DownloadColor); }, 255},
        {"DownloadColor", "99999999999", [&] { return double(g.DownloadColor); }, 16711680},
        {"MaxLimits", "55.5", [&] { return double(g.MaxLimits); }, 55.5},
        {"MaxLimits", "lots", [&] { return double(g.MaxLimits); }, 100},
        {"UseCSV", " 1", [&] { return double(g.UseCSV); }, 1},
        {"UseCSV", "1", [&] { return double(g.UseCSV); }, 1},
        {"SamplesPerSecond", "1000", [&] { return double(g.SamplesPerSecond); }, 1000},
        {"SamplesPerSecond", "0", [&] { return double(g.SamplesPerSecond); }, 1000},
        {"SamplesPerSecond", "-20", [&] { return double(g.SamplesPerSecond); }, 1000},
        {"SamplesPerSecond", "50", [&] { return double(g.SamplesPerSecond); }, 50},
        {"PingTimeout", "3000", [&] { return double(g.PingTimeout); }, 1000},
        {"PingTimeout", "1000", [&] { return double(g.PingTimeout); }, 1000},
        {"PingTimeout", "400ms", [&] { return double(g.PingTimeout); }, 400},
        {"PingmSeconds", "5000", [&] { return double(g.PingCountdown); }, 2},
        {"PingmSeconds", "3000", [&] { return double(g.PingCountdown); }, 2},
        {"PingmSeconds", "1000", [&] { return double(g.PingCountdown); }, 0},
        {"PingHost", " 10.0.0.1 ", [&] { return double(g.PingHost == " 10.0.0.1 "); }, 1},
        {"PingDisplayGraph", "1", [&] { return double(g.PingDisplayGraph); }, 1},
        {"PingTranslate", "1", [&] { return double(g.PingTranslate); }, 1},
    };
    for (const Case &c : cases) {
        // Globals are reset each round so a value left by the previous case cannot pass a check.
        // DefaultAdaptor 5 makes the WatchingIP fallback visible: -7 and 8 both give 5, while -1
        // and the last index 7 are kept.
        m = Module1::Globals{};
        m.DefaultAdaptor = 5;
        store(c.name, c.stored);
        LoadSettings(form);
        EXPECT_DOUBLE_EQ(c.expected, c.read()) << c.name << " = \"" << c.stored << "\"";
        // Removing the value means the next case starts from an otherwise empty key.
        DeleteRegistry(HKEY_CURRENT_USER, SettingsKey(), c.name);
    }
}

TEST_F(Loader, PingFrameAndTimerFollowTheSettings)
{
    store("EnablePing", "True");
    store("SamplesPerSecond", "750");
    store("ShowFloatingBars", "False");
    LoadSettings(form);
    // EnablePing changes the title of XPFrame1 index 7 from "Ping Disabled" to "Ping".
    EXPECT_EQ("Ping", control<QGroupBox>(form, "XPFrame1", 7)->title());
    // The timer interval takes SamplesPerSecond directly.
    EXPECT_EQ(750, child<vb::Timer>("Timer1")->Interval());
    // Hidden floating bars turn both menu items to "Show".
    EXPECT_EQ("&Show Floating Bars", child<QAction>("mnuFloating")->text());
    EXPECT_EQ("&Show Floating Bars", child<QAction>("mnuShowFloatingBarsR")->text());
}

// A limit the loader cannot use takes the other with it to the defaults, so
// the scale never stands upside down; limits that fit 32 bits are kept however
// wide, and the graph and the meters take them.
TEST_F(Loader, UnusableLimitsFallBackTogether)
{
    struct Case {
        const char *max; // nullptr: not stored
        const char *min;
        float loadedMax;
        float loadedMin;
    };
    // Max at 2147483648 or above, min beyond 32 bits, text, and 1e40 all send both limits to 100
    // and 0, as does a missing max. A missing min alone keeps the max with min 0, and min -20
    // alone keeps -20 with the default max.
    const Case cases[] = {
        {"3000000000", "-3000000000", 100, 0},
        {"2147483648", "200", 100, 0},
        {"50", "3000000000", 100, 0},
        {"lots", "200", 100, 0},
        {"150", "1e40", 100, 0},
        {nullptr, "200", 100, 0},
        {"250", nullptr, 250, 0},
        {nullptr, "-20", 100, -20},
        {"2000000000", "-2000000000", 2000000000, -2000000000},
    };
    // Manual limits, so the stored values rather than automatic scaling reach the controls.
    store("AutomaticLimits", "False");
    double pageSpan = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(c.max, c.min).toStdString());
        // Both values are deleted each round, so a limit a case leaves out is really absent.
        DeleteRegistry(HKEY_CURRENT_USER, SettingsKey(), "MaxLimits");
        DeleteRegistry(HKEY_CURRENT_USER, SettingsKey(), "MinLimits");
        if (c.max)
            store("MaxLimits", c.max);
        if (c.min)
            store("MinLimits", c.min);
        LoadSettings(form);
        EXPECT_FLOAT_EQ(c.loadedMax, m.MaxLimits);
        EXPECT_FLOAT_EQ(c.loadedMin, m.MinLimits);
        EXPECT_EQ(std::int32_t(c.loadedMax), control<Bargraph>(form, "Bargraph1", 0)->Max());
        EXPECT_EQ(std::int32_t(c.loadedMin), control<Bargraph>(form, "Bargraph1", 0)->Min());
        EXPECT_EQ(QString::number(std::int32_t(c.loadedMax)), child<Graph>("Graph1")->Max());
        EXPECT_EQ(QString::number(std::int32_t(c.loadedMin)), child<Graph>("Graph1")->Min());
        // The whole range spans the page, from Min at the bottom up to Max.
        const double span = double(child<Graph>("Graph1")->data().YScale) * (double(c.loadedMax) - double(c.loadedMin));
        // The first case fixes the page span, and every later range must give the same span within
        // 1e-5: 100 to 0 and -2e9 to 2e9 both fill the page through their own YScale.
        if (pageSpan == 0)
            pageSpan = span;
        EXPECT_GT(span, 0.0);
        EXPECT_NEAR(pageSpan, span, pageSpan * 1e-5);
    }
}

TEST_F(Loader, BuffersOnlyGrowAndKeepTheirSamples)
{
    LoadSettings(form);
    // Marks column 7 so the test can check that growing the buffers keeps earlier samples.
    m.SaveArray.at(1, 7) = 42;
    m.SavePerSecondArray[7] = 0.5f;
    store("UpdateSamples", "100");
    // 100 asks for fewer than the 501 columns present, and the buffers never shrink.
    LoadSettings(form);
    EXPECT_EQ(501, m.SaveArray.columns());
    store("UpdateSamples", "800");
    LoadSettings(form);
    EXPECT_EQ(801, m.SaveArray.columns());
    EXPECT_EQ(801u, m.SaveDateArray.size());
    EXPECT_EQ(42, m.SaveArray.at(1, 7));
    EXPECT_FLOAT_EQ(0.5f, m.SavePerSecondArray[7]);
    store("UpdateSamples", "900.5");
    LoadSettings(form);
    EXPECT_EQ(901, m.SaveArray.columns()); // 900.5 rounds to the even 900
    store("UpdateSamples", "2000000000");
    LoadSettings(form);
    // 2000000000 is capped at 32000 samples, giving 32001 columns.
    EXPECT_EQ(32001, m.SaveArray.columns());
}
