/*
 * Checks how frmOptions copies the settings into its controls, and how Apply, OK, Cancel and the
 * close box write, reload or restore them. Tests preset the fixture's globals or the settings key,
 * open the window through open() and act on it. They then read the controls, the stored values,
 * storedNames() (used here as the value names in writing order), the host's call list, the
 * run-at-startup entries and the debug log. Host hooks let a test look at the globals or the key
 * at the moment of a flush, a switch to the live view or a reload.
 */
#include "tests/monitor/windows/options/OptionsTestSupport.h"
#include "tests/support/TestSupport.h"

#include "common/Misc.h"
#include "common/RunKey.h"
#include "monitor/windows/options/StartWithWindows.h"
#include "platform/files/Paths.h"
#include "platform/runtime/App.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>

TEST_F(OptionsWindow, OpeningCopiesTheSettingsIntoTheControls)
{
    // Globals set before opening; each expectation below traces one of them into a control.
    m.GraphDisplay = 0;
    m.GraphSample = 7;
    m.BarDisplay = 3;
    m.BarSample = 5;
    m.PingDisplay = 1;
    m.MaxLimits = 12.5f;
    m.DownloadColor = 255;
    m.SamplesPerSecond = 1000;
    m.UpdateSamples = "800";
    m.ShowSystrayValues = false;
    m.ShowSystrayTypeValues = 0;
    frmOptions &w = open();

    // A mode with a window suggests its size; real time shows the stored one, disabled.
    EXPECT_EQ("20", w.Text1[0]->text());
    // GraphDisplay 0 suggests 20 over the stored GraphSample 7, and the field stays enabled.
    EXPECT_TRUE(w.Text1[0]->isEnabled());
    EXPECT_EQ("5", w.Text1[1]->text());
    // BarDisplay 3 shows the stored BarSample 5 and disables the field.
    EXPECT_FALSE(w.Text1[1]->isEnabled());
    EXPECT_EQ("10", w.Text1[2]->text());
    EXPECT_EQ(255, w.Label7BackColor(0));
    EXPECT_EQ(65280, w.Label7BackColor(1));
    // MaxLimits 12.5 keeps its decimal in the text.
    EXPECT_EQ("12.5", w.Text2[0]->text());
    EXPECT_EQ("0", w.Text2[1]->text());
    EXPECT_TRUE(w.Check1->isChecked());
    EXPECT_EQ("1000", w.Text4[2]->text());
    EXPECT_EQ("800", w.Text4[3]->text());
    EXPECT_EQ("30", w.Text4[0]->text());
    EXPECT_EQ("24", w.Text4[1]->text());
    // SamplesPerSecond 1000 gives the same "130 Mbytes" estimate as in the edit tests, and opening
    // passes 1000 to the host's sampling interval.
    EXPECT_EQ("130 Mbytes", w.Label5[0]->text());
    EXPECT_EQ(1000, host.interval);
    EXPECT_EQ("127.0.0.1", w.Text5->text());
    EXPECT_EQ("2000", w.Text6[0]->text());
    EXPECT_EQ("1000", w.Text6[1]->text());
    EXPECT_EQ("500", w.Text6[2]->text());
    EXPECT_EQ(150, w.Slider1->value());
    EXPECT_TRUE(w.Check2[0]->isChecked());
    EXPECT_FALSE(w.Check2[4]->isChecked());
    EXPECT_TRUE(w.Option4[0]->isChecked());
    // Option4 index 0 is checked but disabled while ShowSystrayValues is false.
    EXPECT_FALSE(w.Option4[0]->isEnabled());
    // Loading leaves the tick's byte totals alone; Apply is ready at once.
    EXPECT_FALSE(host.calls.contains("restartRates"));
    EXPECT_TRUE(w.cmdApply->isEnabled());
    // Only the first tab's page is visible on opening.
    EXPECT_FALSE(w.Frame2[0]->isHidden());
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(w.Frame2[std::size_t(i)]->isHidden());
    EXPECT_EQ(0, w.TabStrip1->currentIndex());
    EXPECT_EQ("&Ping", w.TabStrip1->tabText(2));
}

// WatchingIP 1 selects entry 1; 5 is past the list and falls back to DefaultAdaptor 1; -1 selects
// entry 0. The selection is written back to WatchingIP.
TEST_F(OptionsWindow, TheListSelectsTheWatchedInterface)
{
    struct Case {
        std::int16_t watching;
        std::int16_t best;
        int selected;
    } cases[] = {{1, 0, 1}, {5, 1, 1}, {-1, 1, 0}};
    for (const Case &c : cases) {
        m.WatchingIP = c.watching;
        m.DefaultAdaptor = c.best;
        frmOptions &w = open();
        EXPECT_EQ(c.selected, w.Combo1->currentIndex()) << c.watching;
        EXPECT_EQ(c.selected, m.WatchingIP) << c.watching;
        // The adaptor type label is padded to 15 characters.
        EXPECT_EQ(QString(c.selected ? "Ethernet" : "Loopback").leftJustified(15), host.adaptorType->text());
        EXPECT_EQ(c.selected ? "100 Mbps" : "10 Mbps", host.speed->text());
        // The window is deleted, so the next case's open() builds a new one from the changed
        // globals.
        delete window.data();
    }
}

TEST_F(OptionsWindow, NoInterfacesLeaveTheListEmpty)
{
    // With no interfaces the list stays empty, and WatchingIP keeps its value.
    host.adaptors.clear();
    m.WatchingIP = 3;
    frmOptions &w = open();
    EXPECT_EQ(0, w.Combo1->count());
    EXPECT_EQ(3, m.WatchingIP);
}

TEST_F(OptionsWindow, EachTabShowsItsPage)
{
    frmOptions &w = open();
    // Counting down from 3 makes every setCurrentIndex a change from the current tab, since the
    // window opens on tab 0.
    for (int tab = 3; tab >= 0; --tab) {
        w.TabStrip1->setCurrentIndex(tab);
        for (int page = 0; page < 4; ++page)
            EXPECT_EQ(page == tab, !w.Frame2[std::size_t(page)]->isHidden()) << tab << page;
    }
}

TEST_F(OptionsWindow, TheLoadIsLoggedInDebugMode)
{
    m.DebugMode = true;
    open();
    QFile log(winpath::toHost(DebugLogPath()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops the empty piece after the final CRLF.
    const QStringList lines = QString::fromLatin1(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ((QStringList{"Options Open", "Options Open - Graphs", "Options Open - Graphs - Set IP Statistics",
                           "Options Open - Graphs - Colors Set", "Options Open - Graphs - Set Limits",
                           "Options Open - Database", "Options Open - Ping", "Options Open - Misc",
                           "Options Open - Resolve"}),
              lines);
}

TEST_F(OptionsWindow, ApplyWritesEveryValueInItsTextFormAndOrder)
{
    frmOptions &w = open();
    // Edits made before Apply; the call list is cleared below, so only Apply's calls are recorded.
    w.Combo1->setCurrentIndex(1);
    w.Text2[0]->setText("12.5");
    w.Text1[0]->setText("007");
    w.Check1->setChecked(false);
    w.Option4[0]->setChecked(true);
    w.Check3[0]->setChecked(true);
    host.calls.clear();
    w.cmdApply->click();

    // WatchingIP, the display modes and ShowSystrayTypeValues are written with a leading blank;
    // colours and other numbers are not.
    EXPECT_EQ(" 1", stored("WatchingIP"));
    EXPECT_EQ("16711680", stored("DownloadColor"));
    // GraphSample keeps the typed "007" as text.
    EXPECT_EQ("007", stored("GraphSample"));
    EXPECT_EQ("1", stored("BarSample"));
    EXPECT_EQ("False", stored("AutomaticLimits"));
    EXPECT_EQ("12.5", stored("MaxLimits"));
    EXPECT_EQ("0", stored("MinLimits"));
    for (const char *mode : {"GraphDisplay", "BarDisplay", "PingDisplay"})
        EXPECT_EQ(" 3", stored(mode)) << mode;
    EXPECT_EQ("0", stored("UseCSV"));
    EXPECT_EQ("2000", stored("SamplesPerSecond"));
    EXPECT_EQ("127.0.0.1", stored("PingHost"));
    EXPECT_EQ("1", stored("PingDisplayGraph"));
    EXPECT_EQ("0", stored("PingTranslate"));
    EXPECT_EQ("150", stored("FloatingBarsOpacity"));
    EXPECT_EQ("True", stored("ShowFloatingBars"));
    EXPECT_EQ("False", stored("StartInSystray"));
    EXPECT_EQ("False", stored("EnablePing"));
    EXPECT_EQ(" 0", stored("ShowSystrayTypeValues"));
    EXPECT_EQ("False", stored("DisplayBytes"));
    // storedNames() must list every value in Apply's writing order.
    EXPECT_EQ((QStringList{"WatchingIP",        "DownloadColor",
                           "UploadColor",       "PingColor",
                           "GraphColor",        "GraphSample",
                           "BarSample",         "AutomaticLimits",
                           "MaxLimits",         "MinLimits",
                           "GraphDisplay",      "BarDisplay",
                           "PingDisplay",       "UseCSV",
                           "SamplesPerSecond",  "UpdateSamples",
                           "PurgeAfter",        "EstimateUsage",
                           "PingHost",          "PingmSeconds",
                           "PacketSize",        "PingSample",
                           "PingTimeout",       "PingDisplayGraph",
                           "PingTranslate",     "FloatingBarsOpacity",
                           "ShowFloatingBars",  "ShowSystrayBars",
                           "ShowSystrayValues", "StartInSystray",
                           "EnablePing",        "ShowSystrayTypeValues",
                           "DisplayBytes"}),
              storedNames());

    // Apply flushes the buffered samples, then sets the sampling interval, then reloads the
    // settings.
    EXPECT_EQ((QStringList{"flushSamples", "setSamplingInterval 2000", "LoadSettings"}), host.calls);
    EXPECT_EQ("Ping Disabled", host.pingFrameCaption);
    // Apply disables itself and leaves the window open.
    EXPECT_FALSE(w.cmdApply->isEnabled());
    EXPECT_FALSE(window.isNull());
}

TEST_F(OptionsWindow, AStoredKeyIsReadAndAppliedBackUnchanged)
{
    // Every value as this version writes it, none at its default; the modes
    // are those whose suggested window sizes the key holds.
    const std::pair<QString, QString> key[] = {
        {"WatchingIP", " 1"},          {"DownloadColor", "255"},
        {"UploadColor", "65535"},      {"PingColor", "16776960"},
        {"GraphColor", "0"},           {"GraphSample", "20"},
        {"BarSample", "10"},           {"AutomaticLimits", "False"},
        {"MaxLimits", "250.5"},        {"MinLimits", "5"},
        {"GraphDisplay", " 0"},        {"BarDisplay", " 1"},
        {"PingDisplay", " 2"},         {"UseCSV", "1"},
        {"SamplesPerSecond", "1500"},  {"UpdateSamples", "800"},
        {"PurgeAfter", "14"},          {"EstimateUsage", "8"},
        {"PingHost", "127.0.0.1"},     {"PingmSeconds", "3000"},
        {"PacketSize", "64"},          {"PingSample", "20"},
        {"PingTimeout", "600"},        {"PingDisplayGraph", "1"},
        {"PingTranslate", "1"},        {"FloatingBarsOpacity", "200"},
        {"ShowFloatingBars", "False"}, {"ShowSystrayBars", "False"},
        {"ShowSystrayValues", "True"}, {"StartInSystray", "True"},
        {"EnablePing", "True"},        {"ShowSystrayTypeValues", " 0"},
        {"DisplayBytes", "True"},
    };
    // Every value is written to the key, and its name is kept in writing order.
    QStringList names;
    for (const auto &[name, text] : key) {
        WriteRegistry(HKEY_CURRENT_USER, SettingsKey(), name, text);
        names << name;
    }
    // ReadSettings fills the globals from the key before the window opens, so the window shows
    // what the key holds.
    Module1::ReadSettings(m, int(host.adaptors.size()));
    frmOptions &w = open();
    DeleteRegistry(HKEY_CURRENT_USER, SettingsKey(), QString());
    w.cmdApply_Click();

    // Each value must come back with the same text, leading blanks included, and the names in the
    // same order.
    for (const auto &[name, text] : key)
        EXPECT_EQ(text.toStdString(), stored(name).toStdString()) << name.toStdString();
    EXPECT_EQ(names.join(' ').toStdString(), storedNames().join(' ').toStdString());
}

TEST_F(OptionsWindow, TheModesAreWrittenInTheOrderOfTheirSelectedIndexes)
{
    frmOptions &w = open();
    // Graph mode 2, bar mode 0 and ping mode 1: the modes come out sorted by these indexes, bar
    // first.
    w.Option1[2]->setChecked(true);
    w.Option2[0]->setChecked(true);
    w.Option3[1]->setChecked(true);
    w.cmdApply_Click();
    QStringList modes = storedNames().filter("Display");
    // Other names that contain "Display" are dropped before comparing.
    modes.removeAll("PingDisplayGraph");
    modes.removeAll("DisplayBytes");
    EXPECT_EQ((QStringList{"BarDisplay", "PingDisplay", "GraphDisplay"}), modes);
    EXPECT_EQ(" 2", stored("GraphDisplay"));
    EXPECT_EQ(" 0", stored("BarDisplay"));
}

TEST_F(OptionsWindow, ApplyWritesBufferedSamplesBeforeEmptyingTheBuffers)
{
    // A 301-column buffer for UpdateSamples 300, with columns 1 to 3 holding download values 100,
    // 200 and 300.
    m.UpdateSamples = "300";
    m.SaveArray.redim(4, 301, false);
    m.SaveDateArray.assign(301, {});
    m.SavePerSecondArray.assign(301, 0);
    for (int column = 1; column <= 3; ++column) {
        m.SaveArray.at(1, column) = 100 * column;
        m.SavePerSecondArray[std::size_t(column)] = float(column);
    }
    frmOptions &w = open();
    w.Text4[3]->setText("800");
    int flushedDownload = 0;
    // The flush hook sums the download row at flush time: 600 shows the buffer was still full when
    // it was flushed.
    host.onFlush = [&] {
        for (int column = 1; column <= 3; ++column)
            flushedDownload += m.SaveArray.at(1, column);
    };
    w.cmdApply_Click();

    EXPECT_EQ(600, flushedDownload);
    // Re-created empty for the size in force when Apply started; the loader grows them.
    EXPECT_EQ(301, m.SaveArray.columns());
    EXPECT_EQ(301u, m.SavePerSecondArray.size());
    EXPECT_EQ(301u, m.SaveDateArray.size());
    for (int column = 0; column < 301; ++column)
        EXPECT_EQ(0, m.SaveArray.at(1, column));
    // The typed 800 is saved, although the buffers kept 301 columns.
    EXPECT_EQ("800", stored("UpdateSamples"));
}

TEST_F(OptionsWindow, ApplyWithTheTextStoreSwitchesToTheLiveViewFirst)
{
    frmOptions &w = open();
    w.chkCSV_DB->setChecked(true);
    QString useCsvAtSwitch;
    // Reads UseCSV when the window asks for the live view; "<missing>" there means the switch came
    // before the write.
    host.onShowCurrent = [&] { useCsvAtSwitch = stored("UseCSV"); };
    w.cmdApply_Click();
    EXPECT_EQ("<missing>", useCsvAtSwitch);
    EXPECT_EQ("1", stored("UseCSV"));
    EXPECT_EQ(1, m.UseCSV);
}

TEST_F(OptionsWindow, OkAppliesAndClosesLoadingTheSettingsTwice)
{
    m.OptionsOpen = true;
    frmOptions &w = open();
    w.show();
    host.calls.clear();
    // OK loads the settings twice: once in its apply part, as in the Apply test, and once more
    // while closing.
    w.cmdOk->click();
    EXPECT_EQ(2, host.calls.count("LoadSettings"));
    EXPECT_FALSE(m.OptionsOpen);
    EXPECT_EQ("True", stored("ShowFloatingBars"));
    // The window is gone only after the click returns, so the test polls until window is null.
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.isNull(); }));
}

TEST_F(OptionsWindow, CancelAndTheCloseBoxPutTheStoredSettingsBack)
{
    for (const bool closeBox : {false, true}) {
        m.OptionsOpen = true;
        // The loader brings back what the key holds; here the defaults.
        host.onLoadSettings = [&] {
            loadDefaults(m);
            host.graph->setBackColor(m.GraphColor);
            // The floating window is shown again only when the restored defaults ask for it.
            if (m.ShowFloatingBars)
                host.showFloating();
        };
        frmOptions &w = open();
        w.show();
        // Edits that reach the host at once: graph colour 255, fixed limits and an unloaded
        // floating window.
        colors->answers = {std::optional<std::int32_t>(255)};
        w.Label7_Click(3);
        w.Check1->setChecked(false);
        w.Text2[0]->setText("50");
        w.Check2[0]->setChecked(false);
        EXPECT_EQ(255, host.graph->BackColor());
        EXPECT_FALSE(host.floatingShown);
        EXPECT_EQ("&Show Floating Bars", host.floatingCaption);
        host.calls.clear();

        if (closeBox)
            w.close();
        else
            w.cmdCancel->click();

        // Cancel and the close box each reload the settings exactly once, which undoes the edits
        // on the host.
        EXPECT_EQ(QStringList{"LoadSettings"}, host.calls.filter("LoadSettings")) << closeBox;
        EXPECT_FALSE(m.OptionsOpen);
        EXPECT_TRUE(m.AutomaticLimits);
        EXPECT_TRUE(m.ShowFloatingBars);
        EXPECT_TRUE(host.floatingShown);
        EXPECT_EQ(16777215, host.graph->BackColor());
        // Nothing but the window's place reached the settings key.
        EXPECT_EQ("<missing>", stored("GraphColor"));
        EXPECT_NE("<missing>", stored("OptionsFormTop"));
        EXPECT_TRUE(testsupport::waitUntil([&] { return window.isNull(); }));
    }
}

// While the monitor is exiting, closing skips the reload and only saves the position.
TEST_F(OptionsWindow, ClosingAtTheMonitorsExitOnlySavesThePlace)
{
    m.OptionsOpen = true;
    frmOptions &w = open();
    m.AppExiting = true;
    host.calls.clear();
    w.close();
    EXPECT_TRUE(host.calls.filter("LoadSettings").isEmpty());
    EXPECT_NE("<missing>", stored("OptionsFormLeft"));
    EXPECT_FALSE(m.OptionsOpen);
}

TEST_F(OptionsWindow, RunAtStartupIsWrittenRewrittenAndRemoved)
{
    // The run entry is named after the executable; a desktop entry in the autostart folder under
    // XDG_CONFIG_HOME is written alongside the registry value.
    const QString runName = vb::App::EXEName();
    const QString entry = qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/" + runName + ".desktop";
    frmOptions &w = open();
    w.Check2[4]->setChecked(true);
    w.cmdApply_Click();
    // The registry value is the quoted path in Windows form with a backslash and the .exe suffix;
    // the desktop entry names the host-form path.
    const QString expected = "\"" + vb::App::Path() + "\\" + runName + ".exe\"";
    EXPECT_EQ(expected, ReadRegistry(HKEY_CURRENT_USER, RunKey, runName, "<missing>"));
    QFile desktop(entry);
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly)) << entry.toStdString();
    const QString text = QString::fromUtf8(desktop.readAll());
    desktop.close();
    EXPECT_TRUE(text.contains("Type=Application")) << text.toStdString();
    EXPECT_TRUE(text.contains(winpath::toHost(vb::App::Path()) + "/" + runName)) << text.toStdString();

    // Applying again writes the same; a new window shows the box checked.
    w.cmdApply_Click();
    EXPECT_EQ(expected, ReadRegistry(HKEY_CURRENT_USER, RunKey, runName, "<missing>"));
    EXPECT_TRUE(QFile::exists(entry));
    // A new window must read the checked state back.
    delete window.data();
    frmOptions &again = open();
    EXPECT_TRUE(again.Check2[4]->isChecked());

    // Unchecking and applying removes both the registry value and the desktop entry.
    again.Check2[4]->setChecked(false);
    again.cmdApply_Click();
    EXPECT_EQ("<missing>", ReadRegistry(HKEY_CURRENT_USER, RunKey, runName, "<missing>"));
    EXPECT_FALSE(QFile::exists(entry));
    // Removing what is not there does nothing.
    again.cmdApply_Click();
    EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(OptionsWindow, TheTickShowsItsFiguresInTheWindow)
{
    frmOptions &w = open();
    w.cmdApply->setEnabled(false);
    // The tick's figures go straight into the window and enable Apply. Processing time 37 goes
    // into Label5 index 1, and sampling period 2200 goes into Text4 index 2, which recomputes the
    // estimate to 59 Mbytes from the 65 shown at 2000.
    w.ShowProcessingTime(37);
    EXPECT_EQ("37", w.Label5[1]->text());
    w.ShowSamplingPeriod(2200);
    EXPECT_EQ("2200", w.Text4[2]->text());
    EXPECT_EQ("59 Mbytes", w.Label5[0]->text());
    EXPECT_TRUE(w.cmdApply->isEnabled());
}
