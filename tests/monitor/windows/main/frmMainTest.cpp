/*
 * Checks the main window frmMain: how it starts from the settings key, how it closes and exits,
 * its menus, and whether its live-view labels fit. Each test builds a frmMain on the fixture's
 * Module1::Globals and runs Form_Load. It then reads the window, the globals, the values under
 * SettingsKey() in HKEY_CURRENT_USER, the debug log or the message boxes that testsupport records.
 * Values the load must see are stored before the form is built, while close requests are stored
 * after Form_Load, because the load deletes CloseNow. A NotifyArea instance or the application
 * font is changed only for one test and put back at its end.
 */
#include "monitor/windows/main/frmMain.h"
#include "common/FullRegistry.h"
#include "common/Misc.h"
#include "monitor/core/HistoryStore.h"
#include "monitor/core/Module1.h"
#include "platform/files/Paths.h"
#include "platform/inet/NetConnect.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/App.h"
#include "platform/shell/NotifyArea.h"
#include "platform/shell/NotifyAreaStandIn.h"
#include "tests/monitor/core/sampler/FakeNetwork.h"
#include "tests/monitor/windows/main/MainWindowControls.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Fixture for every test here; its members are built before each test body, so they exist when the
// form is constructed.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty command line, so a debug switch set by one test is not seen by the next.
        vb::setCommandLine(QString());
        // Offline: the start-up's update check returns before any lookup.
        inet::setConnectedStateSource([] { return false; });
    }
    // Clearing the source keeps the offline answer from outliving the fixture.
    void TearDown() override { inet::setConnectedStateSource(nullptr); }

    FakeNetwork network{3, 1};
    // Globals the form under test reads and writes; tests check fields such as DebugMode,
    // SamplesPerSecond, DefaultAdaptor and AppExiting on it.
    Module1::Globals g;
    // Writes a text value under SettingsKey(); called before a frmMain is built when Form_Load is
    // meant to read it.
    void store(const QString &name, const QString &value)
    {
        WriteRegistry(HKEY_CURRENT_USER, SettingsKey(), name, value);
    }
    QString stored(const QString &name) { return ReadRegistry(HKEY_CURRENT_USER, SettingsKey(), name, "<none>"); }
    // Raw bytes of the file behind HKEY_CURRENT_USER, used to see whether a key name was ever
    // written; an empty array when the file cannot be opened.
    QByteArray hive()
    {
        QFile file(registry::hiveFile(HKEY_CURRENT_USER));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

// Worked cases: 1234 and 1250 both give "1.2 Kbps", 1000 gives "1 Kbps" and 1500000 gives "1
// Mbps". 999999 stays in Kbps as "1000 Kbps". 0 gives "56.6 Kbps", while negative values and
// values below 1000 give "0 bps".
TEST_F(MainWindow, LinkSpeedTexts)
{
    struct Case {
        std::int32_t speed;
        const char *text;
    } cases[] = {{0, "56.6 Kbps"},        {1234, "1.2 Kbps"},    {1250, "1.2 Kbps"},    {999, "0 bps"},
                 {500, "0 bps"},          {-5, "0 bps"},         {1000, "1 Kbps"},      {1500000, "1 Mbps"},
                 {100000000, "100 Mbps"}, {999999, "1000 Kbps"}, {2000000000, "2 Gbps"}};
    // Streaming the speed names the failing case in the output.
    for (const Case &c : cases)
        EXPECT_EQ(c.text, LinkSpeedText(c.speed)) << c.speed;
}

// With nothing stored, the load shows the window in live view with default values and writes no
// settings key at all.
TEST_F(MainWindow, StartUpWithAnEmptyKeyWritesNothing)
{
    frmMain form(g);
    ASSERT_TRUE(form.Form_Load());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.liveView());
    EXPECT_TRUE(control<QAction>(form, "mnuShowCurrent")->isChecked());
    EXPECT_FALSE(g.DebugMode);
    // 501 columns, against the 500 samples per page checked at the end.
    EXPECT_EQ(501, g.SaveArray.columns());
    // The hive file must not hold the key name after the load.
    const QByteArray before = hive();
    EXPECT_FALSE(before.contains("Settings")) << before.constData();
    EXPECT_EQ(3, form.savedViewValues().SaveGraphDisplay);
    // Check1 follows SaveAutomaticLimits and Text2 index 7 follows SaveMaxLimits (see the
    // StartInSystray test); with nothing stored they show checked and 100.
    EXPECT_EQ(Qt::Checked, control<QCheckBox>(form, "Check1")->checkState());
    EXPECT_EQ("100", control<QLineEdit>(form, "Text2", 7)->text());
    EXPECT_EQ("0", control<QLineEdit>(form, "Text2", 8)->text());
    EXPECT_EQ(500, form.savedViewValues().SaveSamplesPerPage);
}

// A stored WatchingIP of -1 is replaced by DefaultAdaptor, 1 here, and written back as " 1" with a
// leading blank. A leftover CloseNow is deleted, so an old close request cannot end the new run.
// SamplesPerSecond 50 becomes 1000 in the globals, while the key keeps "50".
TEST_F(MainWindow, StoredMinusOneBecomesTheBestInterfaceInTheBlankLedForm)
{
    store("WatchingIP", "-1");
    store("SamplesPerSecond", "50");
    store("CloseNow", "True");
    frmMain form(g);
    ASSERT_TRUE(form.Form_Load());
    EXPECT_EQ(1, g.DefaultAdaptor);
    EXPECT_EQ(" 1", stored("WatchingIP"));
    EXPECT_EQ("<none>", stored("CloseNow"));
    EXPECT_EQ(1000, g.SamplesPerSecond);
    EXPECT_EQ("50", stored("SamplesPerSecond"));
}

TEST_F(MainWindow, StartInSystrayKeepsTheWindowHidden)
{
    store("StartInSystray", "True");
    store("SaveMaxLimits", "250.5");
    store("SaveAutomaticLimits", "0");
    // The shared NotifyArea instance is replaced for this test only; the form lives in the inner
    // block, so it is destroyed before the instance is reset below.
    NotifyArea::setInstance(std::make_shared<NotifyAreaStandIn>(true));
    {
        frmMain form(g);
        ASSERT_TRUE(form.Form_Load());
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(form.liveView());
        // Stored limits reach the controls: SaveMaxLimits 250.5 shows in Text2 index 7, and
        // SaveAutomaticLimits 0 shows as an unchecked Check1.
        EXPECT_EQ("250.5", control<QLineEdit>(form, "Text2", 7)->text());
        EXPECT_EQ(Qt::Unchecked, control<QCheckBox>(form, "Check1")->checkState());
    }
    // Reset, so later tests do not see this instance.
    NotifyArea::setInstance(nullptr);
}

// With a NotifyAreaStandIn built with false, the StartInSystray request falls back to a shown
// window in live view.
TEST_F(MainWindow, StartInSystrayWithoutANotificationAreaShowsTheWindow)
{
    store("StartInSystray", "True");
    NotifyArea::setInstance(std::make_shared<NotifyAreaStandIn>(false));
    {
        frmMain form(g);
        ASSERT_TRUE(form.Form_Load());
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.liveView());
    }
    NotifyArea::setInstance(nullptr);
}

TEST_F(MainWindow, DebugSwitchAnywhereInTheCommandLineStartsAFreshLog)
{
    // The log is seeded with an old line before the load; it is read through the host-path form of
    // DebugLogPath().
    const QString log = winpath::toHost(DebugLogPath());
    testsupport::writeFile(log, "old line\r\n");
    // The switch is found wherever it stands among the other arguments.
    vb::setCommandLine("-x --KlDebug=1 more");
    frmMain form(g);
    ASSERT_TRUE(form.Form_Load());
    EXPECT_TRUE(g.DebugMode);
    // Rereads the whole log on each call and splits it at CRLF, so later waits see new lines.
    const auto lines = [&] { return QString::fromLatin1(testsupport::readFile(log)).split("\r\n"); };
    // The purge waits until the window, the icon and the first samples are
    // up, and runs from the event loop.
    EXPECT_FALSE(lines().join('\n').contains("Database Cleanup")) << "purged during the start-up";
    // waitUntil polls until the purge has logged its last line; if the wait fails, the test ends.
    ASSERT_TRUE(testsupport::waitUntil([&] { return lines().contains("Database Cleanup Done"); }));
    // The start-up steps' lines, in their order; other parts (the purge, the
    // graph) write lines of their own in between.
    const QStringList steps = {"Test Close",
                               "Start Tray",
                               "Initialization starting",
                               "Finished Initialization",
                               "Start Setup Adapters",
                               "Adapters Setup Done",
                               "Settings Loaded",
                               "Connection Speed Done",
                               "Show Icon",
                               "Start Statistics",
                               "Finished Initialization and Setup",
                               "Database Cleanup Done"};
    // Collects only the listed step lines, in file order; lines from other parts are skipped.
    QStringList seen;
    qsizetype firstPurgeLine = -1;
    for (const QString &line : lines()) {
        if (steps.contains(line))
            seen << line;
        // Records how many step lines had been seen when the first purge line appeared. It is set
        // after the append, so the first purge line must not itself be a step: if it were
        // "Database Cleanup Done", the count would be 12, not 11.
        if (firstPurgeLine < 0 && line.startsWith("Database Cleanup"))
            firstPurgeLine = seen.size();
    }
    EXPECT_EQ(steps.join(" | ").toStdString(), seen.join(" | ").toStdString());
    // With 12 steps this expects 11: every start-up step was logged before the purge began.
    EXPECT_EQ(firstPurgeLine, steps.size() - 1) << "the purge began before the start-up was done";
}

// Word and number forms of CloseNow: "True", "true" and "1" end the program, while "False", "0"
// and an unknown word do not.
TEST_F(MainWindow, CloseRequestWordsAndNumbers)
{
    struct Case {
        const char *value;
        bool exits;
    } cases[] = {{"True", true}, {"true", true}, {"1", true}, {"False", false}, {"0", false}, {"please", false}};
    for (const Case &c : cases) {
        // Fresh globals for each case, since an earlier case leaves AppExiting set.
        g = Module1::Globals{};
        frmMain form(g);
        ASSERT_TRUE(form.Form_Load());
        // Stored after Form_Load because the load deletes CloseNow.
        store("CloseNow", c.value);
        form.CloseTimer_Timer();
        EXPECT_EQ(c.exits, form.exited()) << c.value;
        EXPECT_EQ(c.exits, g.AppExiting) << c.value;
    }
}

// The poll reads the request only when the settings may have changed; a
// request that another process saves is still seen at the next poll.
TEST_F(MainWindow, ACloseRequestSavedByAnotherProcessEndsTheWindowAtTheNextPoll)
{
    frmMain form(g);
    ASSERT_TRUE(form.Form_Load());
    store("CloseNow", "0");
    // Several polls with "0" stored let the poll reach the state where it skips an unchanged key;
    // the write below must still be noticed.
    for (int poll = 0; poll < 3; ++poll)
        form.CloseTimer_Timer();
    ASSERT_FALSE(form.exited());
    // The child process writes CloseNow=1 itself, so the change reaches the key from outside this
    // process; _exit leaves without running this process's gtest and Qt teardown in the child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(WriteRegistry(HKEY_CURRENT_USER, SettingsKey(), "CloseNow", "1") ? 0 : 1);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // The child's exit code 0 means its write succeeded.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    form.CloseTimer_Timer();
    EXPECT_TRUE(form.exited());
    EXPECT_TRUE(g.AppExiting);
}

// Exit stops Timer1 and saves the placement at 15 units per pixel: top 60 becomes "900" and left
// 40 becomes "600".
TEST_F(MainWindow, ExitStopsSamplingAndSavesThePlacement)
{
    frmMain form(g);
    ASSERT_TRUE(form.Form_Load());
    vb::Timer *timer = control<vb::Timer>(form, "Timer1");
    // Enabled by hand, so the test can see the exit disable it.
    timer->setEnabled(true);
    form.move(40, 60);
    control<QAction>(form, "mnuExit")->trigger();
    EXPECT_TRUE(form.exited());
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ("900", stored("MainFormTop"));
    EXPECT_EQ("600", stored("MainFormLeft"));
    form.mnuExitR_Click(); // runs once
    EXPECT_TRUE(form.exited());
}

// The exit's last save may fail. The user who chose Exit is told, as at any
// other save; an exit that the uninstaller asked for shows no box that would
// hold the program with nobody to answer it.
TEST_F(MainWindow, AFailedLastSaveIsShownWhenTheUserExitsOnly)
{
    // Runs once for File > Exit and once for a CloseNow request, each with its own globals and
    // form.
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "close request" : "File > Exit");
        testsupport::messageBoxes().clear();
        Module1::Globals globals;
        frmMain form(globals);
        ASSERT_TRUE(form.Form_Load());
        // There must be samples, so the last save has something to write.
        ASSERT_GT(form.sampler().sampleCount(), 0);
        const QString database = winpath::toHost(HistoryStore::DatabasePath());
        // A directory created at the database path makes the save fail.
        ASSERT_TRUE(QDir().mkpath(database)) << "a folder where the database belongs";
        if (asked) {
            store("CloseNow", "True");
            form.CloseTimer_Timer();
        } else {
            control<QAction>(form, "mnuExit")->trigger();
        }
        ASSERT_TRUE(form.exited());
        const auto &shown = testsupport::messageBoxes().shown();
        // File > Exit shows exactly one box; the close request shows none.
        EXPECT_EQ(shown.size(), asked ? 0 : 1);
        if (!shown.isEmpty()) {
            EXPECT_TRUE(shown[0].prompt.startsWith("There was an error saving your data - "))
                << shown[0].prompt.toStdString();
        }
        // Removes the directory and resets CloseNow, so the next pass starts as this one did.
        ASSERT_TRUE(QDir(database).removeRecursively());
        WriteRegistry(HKEY_CURRENT_USER, SettingsKey(), "CloseNow", "False");
    }
}

// setTrayIconShown supplies the check the close box uses: true hides the window and leaves live
// view without exiting, and false turns the close into an exit.
TEST_F(MainWindow, CloseBoxHidesOnlyWhileATrayIconIsShown)
{
    frmMain form(g);
    ASSERT_TRUE(form.Form_Load());
    form.setTrayIconShown([] { return true; });
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.liveView());
    EXPECT_FALSE(form.exited());

    form.show();
    form.setTrayIconShown([] { return false; });
    form.close();
    EXPECT_TRUE(form.exited());
    EXPECT_TRUE(g.AppExiting);
}

// Form_QueryUnload with mode 0 leaves the form running; mode 2 runs the exit and keeps cancel
// false.
TEST_F(MainWindow, SessionEndRunsTheExitOtherUnloadModesDoNot)
{
    frmMain form(g);
    ASSERT_TRUE(form.Form_Load());
    bool cancel = false;
    form.Form_QueryUnload(cancel, 0);
    EXPECT_FALSE(form.exited());
    form.Form_QueryUnload(cancel, 2);
    EXPECT_TRUE(form.exited());
    EXPECT_FALSE(cancel);
}

TEST_F(MainWindow, MenusCarryTheirCaptions)
{
    frmMain form(g);
    // The & in each caption marks the keyboard mnemonic, as Qt menus read it.
    const std::pair<const char *, const char *> items[] = {{"mnuExit", "&Exit"},
                                                           {"mnuFloating", "&Show Floating Bars"},
                                                           {"mnuOptions", "&Options"},
                                                           {"mnuShowCurrent", "&Show Current"},
                                                           {"mnuSavedData", "&Saved Data"},
                                                           {"mnuHelpTopics", "&Help Topics"},
                                                           {"mnuAbout", "&About"},
                                                           {"mnuShowR", "&Show Vantrel"},
                                                           {"mnuShowFloatingBarsR", "Show &Floating Bars"},
                                                           {"mnuOptionsR", "&Options"},
                                                           {"mnuAboutR", "&About"},
                                                           {"mnuExitR", "&Exit"}};
    for (const auto &[name, caption] : items) {
        auto *action = form.findChild<QAction *>(name);
        ASSERT_NE(nullptr, action) << name;
        EXPECT_EQ(caption, action->text()) << name;
    }
    // mnuShowR must be the default item of mnuRightClickMenu.
    EXPECT_EQ(control<QAction>(form, "mnuShowR"), control<QMenu>(form, "mnuRightClickMenu")->defaultAction());
}

// Every live-view text fits its label and every frame fits the window, with
// the default font and with one a size larger.
TEST_F(MainWindow, LiveViewTextsFitTheirLabelsAtTheDesktopFontSize)
{
    const QFont original = QApplication::font();
    // Repeats the checks at the current font and at 1 and 3 points larger; a new form is built for
    // each size, so it lays out with that font.
    for (const double grow : {0.0, 1.0, 3.0}) {
        QFont font = original;
        font.setPointSizeF(original.pointSizeF() + grow);
        QApplication::setFont(font);
        frmMain form(g);
        // Metrics of the central widget's font after the change.
        const QFontMetrics fm(form.centralWidget()->font());
        struct Fit {
            QLabel *label;
            QString widest;
        };
        const auto label = [&form](const char *name) { return control<QLabel>(form, name); };
        // Each label is paired with the widest text it must hold, for example "99999.9 Kbps" for a
        // rate or 4294967295 for a byte count.
        std::vector<Fit> fits = {
            {label("lblCurrentDnldValue"), "99999.9 Kbps"}, {label("lblCurrentUpldValue"), "99999.9 Kbps"},
            {label("lblAverageDl"), "99999.9 Kbps"},        {label("lblPeakUl"), "99999.9 Kbps"},
            {label("lblAveragePing"), "99999 mSec"},        {label("lblBytesReceived"), "4294967295"}};
        for (int i = 0; i < 5; ++i)
            fits.push_back({control<QLabel>(form, "lblDnName", i), "99999.9 Kb"});
        // Unnamed labels in XPFrame1 index 7 hold fixed captions, so each is measured against its
        // own text.
        for (QLabel *l : control<QGroupBox>(form, "XPFrame1", 7)->findChildren<QLabel *>())
            if (l->objectName().isEmpty())
                fits.push_back({l, l->text()});
        for (const Fit &fit : fits) {
            EXPECT_GE(fit.label->width(), fm.horizontalAdvance(fit.widest))
                << fit.label->objectName().toStdString() << " +" << grow;
            EXPECT_GE(fit.label->height(), fm.height()) << fit.label->objectName().toStdString() << " +" << grow;
            const QRect inFrame = fit.label->geometry();
            // A label's geometry is in its parent's coordinates, so it must lie inside the
            // parent's rect.
            EXPECT_TRUE(fit.label->parentWidget()->rect().contains(inFrame))
                << fit.label->text().toStdString() << " +" << grow;
        }
        // Labels in one frame do not overlap each other or the frame's caption.
        for (int i = 5; i < 9; ++i) {
            QGroupBox *frame = control<QGroupBox>(form, "XPFrame1", i);
            const QList<QLabel *> labels = frame->findChildren<QLabel *>();
            for (QLabel *a : labels) {
                // A top at least one text line down keeps the label clear of the group box
                // caption.
                EXPECT_GE(a->y(), fm.height()) << a->text().toStdString() << " +" << grow;
                for (QLabel *b : labels) {
                    if (a != b) {
                        EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                            << a->text().toStdString() << " / " << b->text().toStdString() << " +" << grow;
                    }
                }
            }
            // The central widget's minimum size must reach each frame's right and bottom edges, so
            // no frame is clipped.
            EXPECT_TRUE(form.centralWidget()->minimumSize().width() >= frame->geometry().right());
            EXPECT_TRUE(form.centralWidget()->minimumSize().height() >= frame->geometry().bottom());
        }
    }
    // The application font is restored for later tests.
    QApplication::setFont(original);
}
