/*
 * Checks how frmOptions reacts to edits in its controls. Each test opens the window through the
 * fixture's open() and changes radio buttons, check boxes, fields, swatches, spin buttons or the
 * slider. It then reads back the window, the fixture's globals, and the host's graph, meters,
 * scale labels and call list. Where Apply should become enabled, the test disables cmdApply first,
 * so the edit is what enables it. A separate test checks OptionsLinkSpeedText against its
 * thresholds.
 */
#include "tests/monitor/windows/options/OptionsTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

// 1000 still gives "0 bps" and 56600 gives "56.6 Kbps"; 1000000 stays "1000 Kbps" and 1000000000
// stays "1000 Mbps", while 2147483647 gives "2 Gbps". Unlike LinkSpeedText, 0 gives "0 bps" here.
TEST(OptionsLinkSpeed, TextsFollowTheThresholds)
{
    const std::pair<std::int32_t, const char *> cases[] = {
        {0, "0 bps"},           {-5, "0 bps"},         {1000, "0 bps"},           {56600, "56.6 Kbps"},
        {1000000, "1000 Kbps"}, {10000000, "10 Mbps"}, {1000000000, "1000 Mbps"}, {2147483647, "2 Gbps"},
    };
    for (const auto &[speed, text] : cases)
        EXPECT_EQ(text, OptionsLinkSpeedText(speed)) << speed;
}

// Picking list entry 1 sets WatchingIP, restarts the byte counters once and shows that interface's
// speed, "100 Mbps".
TEST_F(OptionsWindow, ChoosingAnotherInterfaceRestartsTheByteCounters)
{
    frmOptions &w = open();
    w.cmdApply->setEnabled(false);
    w.Combo1->setCurrentIndex(1);
    EXPECT_EQ(1, m.WatchingIP);
    EXPECT_EQ(1, host.calls.count("restartRates"));
    EXPECT_EQ("100 Mbps", host.speed->text());
    EXPECT_TRUE(w.cmdApply->isEnabled());
}

TEST_F(OptionsWindow, ASwatchColourShowsOnGraphAndMeters)
{
    frmOptions &w = open();
    // Queued colour dialog answers, one per click: a colour for swatches 0, 2 and 3, and nullopt,
    // a cancelled dialog, for swatch 1.
    colors->answers = {std::optional<std::int32_t>(0x0000FF), std::nullopt, std::optional<std::int32_t>(0x123456),
                       std::optional<std::int32_t>(0x00FFFF)};
    w.Label7_Click(0);
    // The dialog opens with the swatch's present colour, 16711680 here; the chosen colour then
    // reaches the swatch, the graph cursor and both meters.
    EXPECT_EQ(16711680, colors->openedWith.value(0));
    EXPECT_EQ(0xFF, w.Label7BackColor(0));
    EXPECT_EQ(0xFF, host.graph->CursorColor(0));
    EXPECT_EQ(0xFF, host.meters[0]->ForeColor());
    EXPECT_EQ(0xFF, host.floatingMeters[0]->ForeColor());

    // Cancelled: the swatch keeps its colour, which is applied again.
    host.meters[1]->setForeColor(1);
    w.Label7_Click(1);
    // Meter 1 was set off its colour first, so reapplying the swatch's 65280 on cancel can be
    // seen.
    EXPECT_EQ(65280, w.Label7BackColor(1));
    EXPECT_EQ(65280, host.meters[1]->ForeColor());

    // The graph has no ping series while ping is not drawn in it; the meter still takes the colour.
    w.Label7_Click(2);
    EXPECT_EQ(0x123456, host.meters[2]->ForeColor());
    // Still two cursors: no ping series was added.
    EXPECT_EQ(2, host.graph->Cursors());

    w.Label7_Click(3);
    EXPECT_EQ(0x00FFFF, host.graph->BackColor());
}

TEST_F(OptionsWindow, FloatingMetersAreLeftAloneWhileTheWindowIsOff)
{
    m.ShowFloatingBars = false;
    host.floatingShown = false;
    frmOptions &w = open();
    // Calls made while opening are dropped, so only the edits below count.
    host.calls.clear();
    colors->answers = {std::optional<std::int32_t>(7)};
    w.Label7_Click(0);
    w.Slider1->setValue(90);
    // The floating meter keeps its colour, and the slider sends no opacity.
    EXPECT_NE(7, host.floatingMeters[0]->ForeColor());
    EXPECT_TRUE(host.calls.filter("setFloatingOpacity").isEmpty());
}

TEST_F(OptionsWindow, StatisticModesSuggestAWindowAndSetTheirVariable)
{
    frmOptions &w = open();
    // Suggested window sizes for Option2 modes 0 to 2; mode 3 keeps the typed text and disables
    // the field.
    const char *suggested[] = {"20", "10", "20"};
    for (int i = 0; i < 3; ++i) {
        w.Option2[std::size_t(i)]->setChecked(true);
        EXPECT_EQ(suggested[i], w.Text1[1]->text());
        EXPECT_TRUE(w.Text1[1]->isEnabled());
        EXPECT_EQ(i, m.BarDisplay);
    }
    w.Text1[1]->setText("33");
    w.Option2[3]->setChecked(true);
    EXPECT_EQ("33", w.Text1[1]->text());
    EXPECT_FALSE(w.Text1[1]->isEnabled());
    EXPECT_EQ(3, m.BarDisplay);
    w.Option3[0]->setChecked(true);
    EXPECT_EQ(0, m.PingDisplay);
    w.Option1[1]->setChecked(true);
    EXPECT_EQ(1, m.GraphDisplay);
}

TEST_F(OptionsWindow, SamplesFieldsKeepAtLeastOneAndLeaveOtherTexts)
{
    frmOptions &w = open();
    // Texts below 1 that read as numbers become "1": 0, -3 and 0.5. Empty, partly numeric and
    // lone-dot texts are left alone, and "007" keeps its zeros.
    const std::pair<const char *, const char *> cases[] = {{"0", "1"},   {"-3", "1"}, {"0.5", "1"},  {"", ""},
                                                           {"5a", "5a"}, {".", "."},  {"007", "007"}};
    for (const auto &[typed, shown] : cases) {
        w.Text1[0]->setText(typed);
        EXPECT_EQ(shown, w.Text1[0]->text()) << typed;
    }
}

TEST_F(OptionsWindow, FixedLimitsShowOnTheMetersTheGraphAndTheScales)
{
    frmOptions &w = open();
    // A ping meter limit of 7, which fixed throughput limits must not change.
    host.meters[2]->setMax(7);
    w.Check1->setChecked(false);
    EXPECT_FALSE(m.AutomaticLimits);
    // Max 100 with min 20 gives scale labels 100, 90, 60, 30, 20; with min 0 they fall evenly by
    // 25.
    struct Case {
        const char *max;
        const char *min;
        QStringList labels;
    } cases[] = {{"100", "20", {"100", "90", "60", "30", "20"}}, {"100", "0", {"100", "75", "50", "25", "0"}}};
    for (const Case &c : cases) {
        w.Text2[0]->setText(c.max);
        w.Text2[1]->setText(c.min);
        QStringList down, upload;
        for (int i = 0; i < 5; ++i) {
            down << host.dn[std::size_t(i)]->text();
            upload << host.up[std::size_t(i)]->text();
        }
        EXPECT_EQ(c.labels, down);
        EXPECT_EQ(c.labels, upload);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(100, host.meters[std::size_t(i)]->Max());
            EXPECT_EQ(100, host.floatingMeters[std::size_t(i)]->Max());
        }
        // Only meter 0's minimum is checked against the typed minimum.
        EXPECT_EQ(QString(c.min).toInt(), host.meters[0]->Min());
        EXPECT_EQ("100", host.graph->Max());
        EXPECT_EQ(c.min, host.graph->Min());
    }
    // The ping meter is not a throughput meter: its limits stay.
    EXPECT_EQ(7, host.meters[2]->Max());
}

// With automatic limits kept, a typed maximum changes no graph value or scale label; it only
// enables Apply.
TEST_F(OptionsWindow, WithAutomaticLimitsEditingTheFieldsChangesNothingOutside)
{
    frmOptions &w = open();
    const QString graphMax = host.graph->Max();
    w.cmdApply->setEnabled(false);
    w.Text2[0]->setText("500");
    EXPECT_EQ(graphMax, host.graph->Max());
    EXPECT_EQ("", host.dn[0]->text());
    EXPECT_TRUE(w.cmdApply->isEnabled());
}

TEST_F(OptionsWindow, TheSizeEstimateFollowsTheDatabaseFields)
{
    frmOptions &w = open();
    // Halving the period from 2000 to 1000 takes the estimate from 65 to 130 Mbytes in the
    // database and from 52 to 105 with the text store.
    struct Case {
        const char *period;
        bool csv;
        const char *estimate;
    } cases[] = {{"2000", false, "65 Mbytes"},
                 {"2000", true, "52 Mbytes"},
                 {"1000", false, "130 Mbytes"},
                 {"1000", true, "105 Mbytes"}};
    for (const Case &c : cases) {
        w.chkCSV_DB->setChecked(c.csv);
        w.Text4[2]->setText(c.period);
        EXPECT_EQ(c.estimate, w.Label5[0]->text()) << c.period << c.csv;
    }
}

TEST_F(OptionsWindow, DatabaseFieldsAreClampedWhenTheyLoseTheFocus)
{
    frmOptions &w = open();
    // Emptied, three of them show 1 at once; the days field may stay empty while typed.
    for (int i = 1; i < 4; ++i) {
        w.Text4[std::size_t(i)]->setText("");
        EXPECT_EQ("1", w.Text4[std::size_t(i)]->text()) << i;
    }
    w.Text4[0]->setText("");
    EXPECT_EQ("", w.Text4[0]->text());

    // Clamping on focus loss: field 2 to 250..60000, field 1 to at most 24, field 3 to 1..32000,
    // field 0 to at least 1; text that does not read as a number stays as typed.
    struct Case {
        int index;
        const char *typed;
        const char *after;
    } cases[] = {{2, "100", "250"}, {2, "70000", "60000"}, {2, "2000", "2000"}, {1, "30", "24"},       {0, "0", "1"},
                 {0, ".", "."},     {0, "5a", "5a"},       {0, "", ""},         {3, "40000", "32000"}, {3, "0.5", "1"}};
    for (const Case &c : cases) {
        w.Text4[std::size_t(c.index)]->setText(c.typed);
        // The focus-loss handler is called directly rather than by moving the focus.
        w.Text4_LostFocus(c.index);
        EXPECT_EQ(c.after, w.Text4[std::size_t(c.index)]->text()) << c.index << c.typed;
    }
}

TEST_F(OptionsWindow, SpinButtonsStepTheirFields)
{
    frmOptions &w = open();
    w.Text4[2]->setText("2000");
    // A spin step changes the field by one and puts the scroller back to 0, ready for the next
    // step.
    up(w.VScroll1[2]);
    EXPECT_EQ("2001", w.Text4[2]->text());
    EXPECT_EQ(0, w.VScroll1[2]->value());
    w.Text4[2]->setText("250");
    down(w.VScroll1[2]);
    EXPECT_EQ("250", w.Text4[2]->text()); // 249, clamped back

    w.Text2[0]->setText("99.5");
    // The limit fields step by 1 from a decimal text: 99.5 becomes 100.5, and the minimum at 0
    // goes to -1 without clamping.
    up(w.VScroll3[0]);
    EXPECT_EQ("100.5", w.Text2[0]->text());
    down(w.VScroll3[1]);
    EXPECT_EQ("-1", w.Text2[1]->text());

    // Graph mode 0 is chosen so Text1 index 0 is enabled, as with GraphDisplay 0 when the window
    // opens.
    w.Option1[0]->setChecked(true);
    w.Text1[0]->setText("1");
    down(w.VScroll2[0]);
    EXPECT_EQ("1", w.Text1[0]->text()); // 0 is below the samples fields' bound
    up(w.VScroll2[0]);
    EXPECT_EQ("2", w.Text1[0]->text());
    EXPECT_EQ(0, w.VScroll2[0]->value());
}

// Unchecking Check2 index 0 unloads the floating window and sets the menu captions to "&Show
// Floating Bars"; checking it shows the window with "&Hide Floating Bars". The slider passes its
// value as the opacity.
TEST_F(OptionsWindow, TheFloatingBarsBoxShowsAndUnloadsTheWindow)
{
    frmOptions &w = open();
    w.Check2[0]->setChecked(false);
    EXPECT_FALSE(host.floatingShown);
    EXPECT_FALSE(m.ShowFloatingBars);
    EXPECT_EQ("&Show Floating Bars", host.floatingCaption);
    w.Check2[0]->setChecked(true);
    EXPECT_TRUE(host.floatingShown);
    EXPECT_TRUE(m.ShowFloatingBars);
    EXPECT_EQ("&Hide Floating Bars", host.floatingCaption);
    w.Slider1->setValue(200);
    EXPECT_EQ(200, host.opacity);
}

TEST_F(OptionsWindow, TheValuesIconChoiceFollowsItsBox)
{
    frmOptions &w = open();
    // Option4 stays disabled until Check2 index 2 is ticked.
    EXPECT_FALSE(w.Option4[1]->isEnabled());
    w.Check2[2]->setChecked(true);
    EXPECT_TRUE(w.Option4[0]->isEnabled());
    EXPECT_TRUE(w.Option4[1]->isEnabled());
    w.cmdApply->setEnabled(false);
    w.Option4[0]->setChecked(true);
    EXPECT_TRUE(w.cmdApply->isEnabled());
}
