/*
 * Tests the main window's menus, tray items and secondary windows (floating bars, options, about)
 * through the MainWindowFixture, which supplies the form, fake network counters, a clock driven by
 * tickAt, and registry helpers store, load and child. Each test loads the settings, calls menu
 * handlers directly, and checks captions, stored registry values and which windows are loaded or
 * visible. Windows closed through deleteLater are destroyed only once the deferred deletions are
 * delivered, so tests flush those events before checking window pointers. A parameterised suite
 * feeds limits beyond 32 bits through the options window, Apply, stored settings and the saved
 * view.
 */
#include "tests/monitor/windows/main/MainWindowFixture.h"

#include "common/FullRegistry.h"
#include "monitor/controls/bargraph/Bargraph.h"
#include "monitor/controls/graph/Graph.h"
#include "monitor/core/Module1.h"
#include "monitor/windows/about/frmAbout.h"
#include "monitor/windows/floating/frmFloating.h"
#include "monitor/windows/main/LoadSettings.h"
#include "monitor/windows/main/frmMain.h"
#include "monitor/windows/options/frmOptions.h"
#include "platform/inet/NetConnect.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Runtime.h"
#include "platform/shell/NotifyArea.h"
#include "platform/shell/NotifyAreaStandIn.h"
#include "platform/shell/ShellLauncherStandIn.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

#include <gtest/gtest.h>

namespace {

// The main window with its settings loaded over a fake network and clock,
// offline so that no update check leaves the machine.
class Menus : public MainWindowFixture {
protected:
    void SetUp() override
    {
        // Installed before the base SetUp so the form already reads as offline while it is built
        // and loaded.
        inet::setConnectedStateSource([] { return false; });
        MainWindowFixture::SetUp();
    }
    void TearDown() override
    {
        // Reversed order of SetUp: the base fixture is torn down first, then the default
        // connection source comes back.
        MainWindowFixture::TearDown();
        inet::setConnectedStateSource(nullptr);
    }
    QString stored(const QString &name) { return ReadRegistry(HKEY_CURRENT_USER, SettingsKey(), name, "<none>"); }
    // Delivers pending DeferredDelete events so windows closed through deleteLater are destroyed
    // before the next check.
    static void deleteLater() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // False when the floating window was never created, as well as when it is unloaded or hidden.
    bool floatingShown() const
    {
        frmFloating *f = form->floatingWindow();
        return f && f->Loaded() && f->isVisible();
    }
    // The main menu item and its tray twin must always carry the same caption.
    void expectCaptions(const char *caption)
    {
        EXPECT_EQ(caption, child<QAction>("mnuFloating")->text());
        EXPECT_EQ(caption, child<QAction>("mnuShowFloatingBarsR")->text());
    }
};

} // namespace

TEST_F(Menus, TheLoaderShowsOrUnloadsTheFloatingWindow)
{
    store("ShowFloatingBars", "False");
    load();
    EXPECT_FALSE(floatingShown());
    expectCaptions("&Show Floating Bars");

    // Loading again with the setting on must create and show the window, starting its three bars
    // at zero.
    store("ShowFloatingBars", "True");
    LoadSettings(*form);
    ASSERT_TRUE(floatingShown());
    expectCaptions("&Hide Floating Bars");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0, form->floatingWindow()->Bargraph1(i)->Value());
    EXPECT_EQ(m.UploadColor, form->floatingWindow()->Bargraph1(1)->ForeColor());

    // Turned off, the loader unloads the window but floatingWindow() still returns it.
    store("ShowFloatingBars", "False");
    LoadSettings(*form);
    EXPECT_FALSE(form->floatingWindow()->Loaded());
    expectCaptions("&Show Floating Bars");
}

TEST_F(Menus, TheToggleAndItsTrayTwinStoreShowFloatingBars)
{
    // With nothing stored, the floating bars come up shown.
    load(); // shown by default
    ASSERT_TRUE(floatingShown());
    // Either item, twice in a row from shown, ends shown again.
    for (auto click : {&frmMain::mnuFloating_Click, &frmMain::mnuShowFloatingBarsR_Click}) {
        (form.get()->*click)();
        EXPECT_FALSE(m.ShowFloatingBars);
        EXPECT_FALSE(form->floatingWindow()->Loaded());
        expectCaptions("&Show Floating Bars");
        EXPECT_EQ("False", stored("ShowFloatingBars"));
        (form.get()->*click)();
        EXPECT_TRUE(m.ShowFloatingBars);
        EXPECT_TRUE(floatingShown());
        expectCaptions("&Hide Floating Bars");
        EXPECT_EQ("True", stored("ShowFloatingBars"));
    }
}

TEST_F(Menus, TheTickWritesIntoTheFloatingMetersWhileTheyAreShown)
{
    load();
    tickAt(100000, 1000, 1000);
    // 25600 bytes in 2000 ms is 12800 bytes/s, that is 102400 bps, or 100 Kbps at 1024 bits to the
    // Kbps.
    tickAt(102000, 1000 + 25600, 1000); // 100 Kbps
    frmFloating *floating = form->floatingWindow();
    EXPECT_EQ(100, floating->Bargraph1(0)->Value());
    EXPECT_EQ(100, floating->Bargraph1(0)->Max());

    // Closed with its close box: the bars are off everywhere and stay unloaded.
    floating->close();
    EXPECT_FALSE(floating->Loaded());
    EXPECT_FALSE(m.ShowFloatingBars);
    expectCaptions("&Show Floating Bars");
    EXPECT_EQ("False", stored("ShowFloatingBars"));
    // 12800 more bytes in 2 s give 50 Kbps, which reaches only the main window's own bargraph.
    tickAt(104000, 1000 + 25600 + 12800, 1000);
    EXPECT_FALSE(floating->Loaded());
    EXPECT_EQ(50, child<Bargraph>("Bargraph1", 0)->Value());
}

TEST_F(Menus, OptionsOpenOnceWithTheSettingsReadAgain)
{
    load();
    EXPECT_FALSE(m.EnablePing);
    // Stored after the load, so only reading the settings again when Options opens can make
    // EnablePing true.
    store("EnablePing", "True");
    form->mnuOptions_Click();
    EXPECT_TRUE(m.EnablePing);
    EXPECT_TRUE(m.OptionsOpen);
    frmOptions *options = form->optionsWindow();
    ASSERT_NE(nullptr, options);
    EXPECT_TRUE(options->isVisible());
    // The tray item brings up the window that is already open and creates no second one.
    form->mnuOptionsR_Click();
    EXPECT_EQ(options, form->optionsWindow());

    options->cmdCancel_Click();
    deleteLater();
    EXPECT_EQ(nullptr, form->optionsWindow());
    EXPECT_FALSE(m.OptionsOpen);
    // Must not fail even though the window the tick wrote into is gone.
    tickAt(100000, 1000, 1000); // no read-out to write into any more
    form->mnuOptions_Click();
    EXPECT_NE(nullptr, form->optionsWindow());
}

// A link that reports no speed reads as 56.6 Kbps in the main window. The
// options window shows it as "0 bps" and previews another interface's type
// and speed; neither outlasts the window, nor a load only to read its limits.
TEST_F(Menus, TheWatchedInterfaceIsShownAgainAfterTheOptionsWindow)
{
    // Interface 0 reports no speed; interface 1 reports 1 Gbps with a different type.
    network.source->interfaceRows[0].dwSpeed = 0;
    network.source->interfaceRows[1].dwSpeed = 1000000000;
    network.source->interfaceRows[1].dwType = 24;
    load();
    form->showWatchedInterface();
    const QString type = text("lblAdaptorType");
    EXPECT_EQ("56.6 Kbps", text("lblSpeedConnection"));

    form->mnuOptions_Click();
    frmOptions *options = form->optionsWindow();
    ASSERT_NE(nullptr, options);
    EXPECT_EQ("0 bps", text("lblSpeedConnection"));
    tickAt(100000, 1000, 1000);
    options->Combo1->setCurrentIndex(1);
    EXPECT_EQ("1000 Mbps", text("lblSpeedConnection"));
    EXPECT_NE(type, text("lblAdaptorType"));
    // Interface 1's totals reach 50000000 bytes, which the next tick shows while it is being
    // previewed.
    network.setCounters(1, 50000000, 50000000);
    tickAt(102000, 1000, 1000);
    EXPECT_EQ("50000000", text("lblBytesReceived"));
    options->cmdCancel_Click();
    deleteLater();
    EXPECT_EQ("56.6 Kbps", text("lblSpeedConnection"));
    EXPECT_EQ(type, text("lblAdaptorType"));
    // The watched interface's rates start afresh rather than from the other one's totals.
    EXPECT_EQ("0", text("lblBytesReceived"));
    tickAt(104000, 263144, 1000);
    EXPECT_EQ("0 Kbps", text("lblCurrentDnldValue"));
    // 262144 bytes in 2 s is 131072 bytes/s, which is 1048576 bps or 1024 Kbps.
    tickAt(106000, 525288, 1000);
    EXPECT_EQ("1024 Kbps", text("lblCurrentDnldValue"));

    QString max, min;
    // Loads the options window only to read its limits; that load must not leave the preview label
    // behind either.
    ASSERT_TRUE(form->readOptionsLimitFields(max, min));
    EXPECT_EQ("56.6 Kbps", text("lblSpeedConnection"));
}

TEST_F(Menus, TheTickShowsItsReadOutsInTheOpenOptionsWindow)
{
    load();
    form->mnuOptions_Click();
    frmOptions *options = form->optionsWindow();
    ASSERT_NE(nullptr, options);
    // Processing time the fixture's clock reports for each tick.
    processing = 2500;
    for (int i = 0; i < 11; ++i)
        tickAt(100000 + std::uint32_t(i) * 5000, 1000, 1000);
    EXPECT_EQ("2750", options->Text4[2]->text());
    EXPECT_GT(options->Label5[1]->text().toInt(), 2000);
}

TEST_F(Menus, TheLimitFieldsLoadTheOptionsWindowHidden)
{
    // Stored limits must reach the options window's fields even though no one opened the window.
    store("MaxLimits", "250");
    store("MinLimits", "5");
    load();
    QString max, min;
    EXPECT_TRUE(form->readOptionsLimitFields(max, min));
    EXPECT_EQ("250", max);
    EXPECT_EQ("5", min);
    ASSERT_NE(nullptr, form->optionsWindow());
    EXPECT_FALSE(form->optionsWindow()->isVisible());
    EXPECT_FALSE(m.OptionsOpen);
}

TEST_F(Menus, AboutIsOneWindowThatClosingOnlyHides)
{
    load();
    form->mnuAbout_Click();
    frmAbout *about = form->aboutWindow();
    ASSERT_NE(nullptr, about);
    EXPECT_TRUE(about->isVisible());
    // Closing only hides the window, so after the deferred deletions run the same object is still
    // held.
    about->close();
    deleteLater();
    ASSERT_EQ(about, form->aboutWindow());
    EXPECT_FALSE(about->isVisible());
    form->mnuAboutR_Click();
    EXPECT_EQ(about, form->aboutWindow());
    EXPECT_TRUE(about->isVisible());
}

TEST_F(Menus, TheExitUnloadsEverySecondaryWindow)
{
    load();
    form->mnuOptions_Click();
    form->mnuAbout_Click();
    frmAbout *about = form->aboutWindow();
    ASSERT_TRUE(floatingShown());
    form->mnuExit_Click();
    // Marks the about window for exit so its close really unloads it rather than hiding it.
    EXPECT_EQ("EXIT", about->Tag);
    EXPECT_FALSE(form->floatingWindow()->Loaded());
    // Options and about are destroyed only once the deferred deletions are delivered.
    deleteLater();
    EXPECT_EQ(nullptr, form->optionsWindow());
    EXPECT_EQ(nullptr, form->aboutWindow());
    // The options window closed at exit does not read the settings back.
    EXPECT_FALSE(m.OptionsOpen);
}

TEST_F(Menus, HelpTopicsOpensTheHelpPageBesideTheProgramOnly)
{
    // Records shell requests instead of opening anything.
    auto shell = std::make_shared<RecordingShellLauncher>();
    ShellLauncher::setInstance(shell);
    load();
    form->mnuHelpTopics_Click(); // no page: nothing opens, nothing is said
    EXPECT_TRUE(shell->requests.isEmpty());
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());

    // The page must lie in the program's folder and be named after the product name.
    const QString page = testsupport::writeFile(
        testsupport::tempDir() + "/prog/" + vb::App::ProductName() + "-Help.htm", "<html></html>");
    form->mnuHelpTopics_Click();
    ASSERT_EQ(1, shell->requests.size());
    EXPECT_EQ(page, shell->requests[0].url.toLocalFile());
    // Restores the default launcher for later tests.
    ShellLauncher::setInstance(nullptr);
}

TEST_F(Menus, TheIconsBringBackTheLiveView)
{
    load();
    form->show();
    // Switches to the saved view, then hides the window by closing it.
    form->mnuSavedData_Click();
    form->close(); // hidden in the notification area
    ASSERT_FALSE(form->isVisible());
    ASSERT_FALSE(form->liveView());
    ASSERT_TRUE(child<QAction>("mnuSavedData")->isChecked());
    // The double-click must show the window, go back to the live view, move the check marks, and
    // make "Show" the tray menu's default item.
    form->Tray_LButtonDblClick();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->liveView());
    EXPECT_TRUE(child<QAction>("mnuShowCurrent")->isChecked());
    EXPECT_FALSE(child<QAction>("mnuSavedData")->isChecked());
    EXPECT_EQ(child<QAction>("mnuShowR"), child<QMenu>("mnuRightClickMenu")->defaultAction());
}

// Scale limits beyond 32 bits reach the graph from the Graph menu, from Apply
// (which shows the live view when the text file becomes the store) and from
// the saved view's fields. None of these handlers may fail: a failure would
// leave Qt's event loop and end the program, and Apply would stop half way
// through the settings key.
namespace {

// One parameter set: the typed limits, the values the graph shows in the live view, and the limits
// loaded after Apply.
struct WideLimits {
    const char *max;
    const char *min;
    const char *graphMax; // the graph's limits in the live view
    const char *graphMin;
    float loadedMax; // the limits in force after Apply
    float loadedMin;
};

// Lets gtest print a case as "max / min" in failure messages instead of raw bytes.
void PrintTo(const WideLimits &c, std::ostream *os) { *os << c.max << " / " << c.min; }

class MenusWideLimits : public Menus, public ::testing::WithParamInterface<WideLimits> {
protected:
    // Loads the form, opens Options, unchecks Check1, and types the limits into the first two
    // Text2 fields without applying them.
    frmOptions &typeLimits(const WideLimits &c)
    {
        load();
        form->mnuOptions_Click();
        frmOptions *options = form->optionsWindow();
        EXPECT_NE(nullptr, options);
        options->Check1->setChecked(false);
        options->Text2[0]->setText(c.max);
        options->Text2[1]->setText(c.min);
        return *options;
    }
    // Reads the graph's axis captions, Label2(0) for the top and Label2(1) for the bottom.
    QString axisLabel(int index) const
    {
        return child<Graph>("Graph1")->findChild<QLabel *>(QStringLiteral("Label2(%1)").arg(index))->text();
    }
};

} // namespace

TEST_P(MenusWideLimits, ShowCurrentTakesThemFromTheOptionsWindow)
{
    const WideLimits c = GetParam();
    typeLimits(c);
    // The graph clamps each limit to 2147483647, while the axis labels keep the text as it was
    // typed.
    ASSERT_NO_THROW(form->mnuShowCurrent_Click());
    EXPECT_TRUE(form->liveView());
    EXPECT_EQ(c.graphMax, child<Graph>("Graph1")->Max());
    EXPECT_EQ(c.graphMin, child<Graph>("Graph1")->Min());
    EXPECT_EQ(c.max, axisLabel(0));
    EXPECT_EQ(c.min, axisLabel(1));
    EXPECT_NO_THROW(tickAt(100000, 1000, 1000));
    EXPECT_NO_THROW(tickAt(102000, 500000, 300000));
}

TEST_P(MenusWideLimits, ApplyWritesEverySettingAndLoadsThemBack)
{
    const WideLimits c = GetParam();
    frmOptions &options = typeLimits(c);
    options.chkCSV_DB->setChecked(true);
    // Ticking UseCSV makes the text file the store, so Apply also shows the live view half way
    // through writing the key.
    ASSERT_NO_THROW(options.cmdApply_Click());
    EXPECT_EQ(c.max, stored("MaxLimits"));
    EXPECT_EQ(c.min, stored("MinLimits"));
    EXPECT_EQ("1", stored("UseCSV"));
    // Written after the live view was shown: the whole key was written.
    for (const char *name : {"SamplesPerSecond", "PingTimeout", "ShowSystrayTypeValues", "DisplayBytes"})
        EXPECT_NE("<none>", stored(name)) << name;
    // A completed Apply leaves the Apply button disabled.
    EXPECT_FALSE(options.cmdApply->isEnabled());
    EXPECT_FLOAT_EQ(c.loadedMax, m.MaxLimits);
    EXPECT_FLOAT_EQ(c.loadedMin, m.MinLimits);
    EXPECT_EQ(vb::NumText(c.loadedMax), child<Graph>("Graph1")->Max());
    EXPECT_EQ(vb::NumText(c.loadedMin), child<Graph>("Graph1")->Min());
}

// In the first three cases one typed value lies beyond 32 bits and the loaded limits fall back to
// 100 and 0, even a valid 200; in the fourth both fit and load as typed.
INSTANTIATE_TEST_SUITE_P(Cases, MenusWideLimits,
                         ::testing::Values(WideLimits{"2147483648", "0", "2147483647", "0", 100, 0},
                                           WideLimits{"2147483648", "200", "2147483647", "200", 100, 0},
                                           WideLimits{"100", "3000000000", "100", "2147483647", 100, 0},
                                           WideLimits{"2000000000", "-2000000000", "2000000000", "-2000000000",
                                                      2000000000, -2000000000}));

TEST_F(Menus, ShowCurrentTakesWideStoredLimits)
{
    store("AutomaticLimits", "False");
    store("MaxLimits", "2000000000");
    store("MinLimits", "-2000000000");
    load();
    ASSERT_NO_THROW(form->mnuShowCurrent_Click());
    EXPECT_EQ("2000000000", child<Graph>("Graph1")->Max());
    EXPECT_EQ("-2000000000", child<Graph>("Graph1")->Min());
    // A span of 4000000000 does not fit in 32 bits, yet the scale must stay positive.
    EXPECT_GT(child<Graph>("Graph1")->data().YScale, 0.0f);
    EXPECT_NO_THROW(tickAt(100000, 1000, 1000));
    EXPECT_NO_THROW(tickAt(102000, 500000, 300000));
}

TEST_F(Menus, TheSavedViewTakesAWideLimitWhileItIsTyped)
{
    load();
    form->mnuSavedData_Click();
    ASSERT_TRUE(child<QAction>("mnuSavedData")->isChecked());
    for (const int field : {7, 8}) {
        {
            QLineEdit *text = child<QLineEdit>("Text2", field);
            // Keeps setText from calling the change handler, so the handler below runs exactly
            // once and inside ASSERT_NO_THROW.
            const QSignalBlocker quiet(text);
            text->setText("3000000000");
        }
        ASSERT_NO_THROW(form->Text2_Change(field));
    }
    // Both saved-view fields clamp 3000000000 to 2147483647.
    EXPECT_EQ("2147483647", child<Graph>("Graph1")->Max());
    EXPECT_EQ("2147483647", child<Graph>("Graph1")->Min());
}
