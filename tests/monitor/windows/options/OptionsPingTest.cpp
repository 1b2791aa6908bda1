/*
 * Tests how the options window handles its ping host and timing fields. They cover telling names
 * from addresses, the three pings made on opening, resolving a name into an address, the time-out
 * when no connection comes back, a second check stopping the first, and clamping the timing
 * fields. Each test opens frmOptions against a fake host: its pingTimes script the GetPingTime
 * answers, and its calls record each call. Name lookups are swapped for local ones through
 * ResolveSocket::setNameLookup, so the resolve path runs against sockets on this machine.
 */
#include "tests/monitor/windows/options/OptionsTestSupport.h"

#include "monitor/core/SettingsTable.h"
#include "platform/runtime/Timer.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <string>

namespace {

// Compared with Text5's base colour: green once the host is resolved, red once connecting has
// failed.
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);

QColor hostColour(const frmOptions &w) { return w.Text5->palette().color(QPalette::Base); }

// Every name the tests use is answered here, never by a name server; each
// answer given adds one to answered when there is one.
void lookUpLocally(const QMap<QString, QStringList> &names, std::shared_ptr<int> answered = {})
{
    ResolveSocket::setNameLookup(
        [names, answered](const QString &name, QObject *context, std::function<void(const QStringList &)> done) {
            // The answer is queued on context, so done runs on a later event-loop turn and the
            // caller must wait for it; a name missing from names is answered with an empty list.
            QMetaObject::invokeMethod(
                context,
                [done, answered, list = names.value(name)] {
                    done(list);
                    if (answered)
                        ++*answered;
                },
                Qt::QueuedConnection);
        });
}

} // namespace

TEST(OptionsHostText, NamesAndAddressesAreToldApart)
{
    // The bool is the expected IsHostName result: dotted quads, hex-looking parts and five parts
    // count as addresses, while three parts, a trailing letter, a leading letter or empty text
    // count as names.
    const std::pair<const char *, bool> cases[] = {
        {"127.0.0.1", false}, {"1A.2B.3C.4D", false}, {"1.2.3.4.5", false}, {"pinghost.test", true},
        {"1.2.3", true},      {"10.0.0.1x", true},    {"", true},           {"a.1.2.3", true},
    };
    for (const auto &[text, name] : cases)
        EXPECT_EQ(name, IsHostName(text)) << text;
}

TEST_F(OptionsWindow, OpeningWithAnAddressPingsItThreeTimes)
{
    m.EnablePing = true;
    // A zero time is shown as no response.
    host.pingTimes = {20, 0, 40};
    frmOptions &w = open();
    EXPECT_EQ(3, host.calls.count("GetPingTime"));
    EXPECT_EQ("20 mSeconds", w.Label10[0]->text());
    EXPECT_EQ("! No Response !", w.Label10[1]->text());
    EXPECT_EQ("40 mSeconds", w.Label10[2]->text());
    // The average leaves out pings that got no answer: (20 + 40) / 2 = 30.
    EXPECT_EQ("30 mSeconds", w.Label10[3]->text());
    EXPECT_EQ("Host to ping:           Resolved", w.Label6->text());
    EXPECT_EQ(kGreen, hostColour(w));
    EXPECT_FALSE(w.cmdResolve->isEnabled());
    EXPECT_TRUE(m.EnablePing);
    EXPECT_EQ("127.0.0.1", m.PingHost);
}

TEST_F(OptionsWindow, NoAnswerAtAllShowsNoAverage)
{
    // With no answer at all, the average label also shows no response.
    host.pingTimes = {0, 0, 0};
    frmOptions &w = open();
    for (QLabel *label : w.Label10)
        EXPECT_EQ("! No Response !", label->text());
}

TEST_F(OptionsWindow, AResolvedNameIsReplacedByItsAddress)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    lookUpLocally({{"pinghost.test", {"127.0.0.1"}}});
    m.EnablePing = true;
    frmOptions &w = open();
    // The check connects to this port, so pointing it at the listener lets the connection succeed.
    w.wskResolve->RemotePort = listener.serverPort();

    // Typing a name turns pinging off and enables Resolve until the name is resolved.
    w.Text5->setText("pinghost.test");
    EXPECT_FALSE(m.EnablePing);
    EXPECT_EQ("Ping Disabled", host.pingFrameCaption);
    EXPECT_TRUE(w.cmdResolve->isEnabled());
    EXPECT_NE(kGreen, hostColour(w));

    host.calls.clear();
    // These give an average of 7, checked once the resolve finishes.
    host.pingTimes = {5, 7, 9};
    w.cmdResolve->click();
    EXPECT_EQ("Host to ping:           Resolving...", w.Label6->text());
    EXPECT_FALSE(w.cmdResolve->isEnabled());
    EXPECT_TRUE(w.tmrOut->Enabled());
    // The resolve times out after 10000 ms.
    EXPECT_EQ(10000, w.tmrOut->Interval());

    ASSERT_TRUE(testsupport::waitUntil([&] { return w.Label6->text().endsWith("Resolved"); }));
    EXPECT_EQ("127.0.0.1", w.Text5->text());
    EXPECT_EQ("127.0.0.1", m.PingHost);
    EXPECT_EQ(kGreen, hostColour(w));
    EXPECT_FALSE(w.tmrOut->Enabled());
    EXPECT_TRUE(w.wskResolve->isClosed());
    EXPECT_EQ(3, host.calls.count("GetPingTime"));
    EXPECT_EQ("7 mSeconds", w.Label10[3]->text());
    // Pinging stays off until the settings are applied or loaded again.
    EXPECT_FALSE(m.EnablePing);
}

TEST_F(OptionsWindow, AHostThatDoesNotConnectEndsInTheTimeOut)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // A port that has just been closed refuses connections, so the check can never connect.
    const quint16 closedPort = closed.serverPort();
    closed.close();
    const auto answered = std::make_shared<int>(0);
    // unknown.test is answered with no addresses, so there is nothing to connect to.
    lookUpLocally({{"closed.test", {"127.0.0.1"}}, {"unknown.test", {}}}, answered);

    for (const char *name : {"closed.test", "unknown.test"}) {
        frmOptions &w = open();
        w.wskResolve->RemotePort = closedPort;
        w.Text5->setText(name);
        host.calls.clear();
        const int before = *answered;
        w.cmdResolve_Click();
        // The name is answered and the check's connection, if it tries one,
        // refused: one of our own to the same port, tried after it, is refused
        // by then too. No connection comes back.
        ASSERT_TRUE(testsupport::waitUntil([&] { return *answered > before; })) << name;
        QTcpSocket after;
        bool refused = false;
        QObject::connect(&after, &QAbstractSocket::errorOccurred, [&] { refused = true; });
        after.connectToHost(QHostAddress::LocalHost, closedPort);
        ASSERT_TRUE(testsupport::waitUntil([&] { return refused; })) << name;
        EXPECT_EQ("Host to ping:           Resolving...", w.Label6->text()) << name;
        ASSERT_TRUE(w.tmrOut->Enabled());

        // Firing the timer directly stands in for the 10 s time-out running out.
        w.tmrOut->onTimer();
        EXPECT_EQ("Host to ping:           Error Connecting...", w.Label6->text());
        EXPECT_EQ(kRed, hostColour(w));
        EXPECT_FALSE(w.tmrOut->Enabled());
        EXPECT_FALSE(w.cmdResolve->isEnabled());
        EXPECT_TRUE(w.wskResolve->isClosed());
        EXPECT_EQ(name, w.Text5->text());
        // PingHost keeps the address loaded by the fixture; a failed check leaves it alone.
        EXPECT_EQ("127.0.0.1", m.PingHost);
        EXPECT_EQ(0, host.calls.count("GetPingTime"));

        // Any edit to the host text enables Resolve again.
        w.Text5->setText(QString(name) + "x");
        EXPECT_TRUE(w.cmdResolve->isEnabled());
        // The next name needs a fresh window; QPointer clears itself, so TearDown deletes nothing
        // twice.
        delete window.data();
    }
}

TEST_F(OptionsWindow, ANewCheckStopsTheOneStillRunning)
{
    // A lookup that never answers keeps the first check open.
    ResolveSocket::setNameLookup([](const QString &, QObject *, std::function<void(const QStringList &)>) {});
    frmOptions &w = open();
    w.Text5->setText("slow.test");
    w.cmdResolve_Click();
    EXPECT_FALSE(w.wskResolve->isClosed());
    // A second check while the first is still open stops the first.
    w.cmdResolve_Click();
    EXPECT_EQ("Host to ping:           Stopped...", w.Label6->text());
}

TEST_F(OptionsWindow, TimingFieldsAreClampedWhenTheyLoseTheFocus)
{
    frmOptions &w = open();
    // The sampling period that the interval cases are measured against.
    w.Text4[2]->setText("2000");
    struct Case {
        int index;
        const char *typed;
        const char *after;
    } cases[] = {{0, "2500", "4000"},   {0, "4000", "4000"}, {0, "1000", "2000"}, {0, "0", "10"},
                 {0, "90000", "60000"}, {1, "5", "10"},      {1, "1500", "1000"}, {2, "50", "100"},
                 {2, "900", "900"},     {0, ".", "."},       {1, "", ""},         {2, "abc", "abc"}};
    for (const Case &c : cases) {
        // Non-numeric text such as ".", "" or "abc" is left as typed.
        w.Text6[std::size_t(c.index)]->setText(c.typed);
        w.Text6_LostFocus(c.index);
        EXPECT_EQ(c.after, w.Text6[std::size_t(c.index)]->text()) << c.index << c.typed;
    }

    // The interval is live, with the countdown from the period in force.
    m.SamplesPerSecond = 2000;
    // With a period of 2000, 5000 rises to 6000 and counts down 6000 / 2000 = 3 periods.
    w.Text6[0]->setText("5000");
    w.Text6_LostFocus(0);
    EXPECT_EQ("6000", w.Text6[0]->text());
    EXPECT_EQ(6000, m.PingmSeconds);
    EXPECT_EQ(3, m.PingCountdown);

    // The time-out never exceeds the period in force, whichever field is left.
    for (const std::int32_t period : {2000, 2001}) {
        m.SamplesPerSecond = period;
        w.Text6[2]->setText("2500");
        // Leaving the retry field also clamps the time-out field to 1000 once it is over the
        // period.
        w.Text6_LostFocus(1);
        EXPECT_EQ("1000", w.Text6[2]->text());
    }
}

// A time-out above the period shows, once a timing field loses the focus, the
// time-out that the settings loader will take from the field.
TEST_F(OptionsWindow, TheTimeoutFieldShowsWhatTheLoaderUses)
{
    frmOptions &w = open();
    const struct Case {
        std::int32_t period;
        const char *typed;
        const char *shown;
    } cases[] = {{2000, "2500", "1000"},   {2001, "2500", "1000"},   {2003, "2500", "1002"}, {250, "60000", "125"},
                 {2000, "2000.5", "2000"}, {2001, "2001.5", "1000"}, {2000, "2000", "2000"}, {2000, "900", "900"}};
    for (const Case &c : cases) {
        m.SamplesPerSecond = c.period;
        w.Text6[2]->setText(c.typed);
        w.Text6_LostFocus(1);
        const std::string shown = w.Text6[2]->text().toStdString();
        EXPECT_EQ(c.shown, shown) << c.period << " " << c.typed;

        // The same text goes through the settings store and is read back into fresh globals by the
        // loader.
        Settings::Write(Settings::SamplesPerSecond, QString::number(c.period));
        Settings::Write(Settings::PingTimeout, c.typed);
        Module1::Globals loaded;
        Module1::ReadSettings(loaded, 2);
        EXPECT_EQ(std::to_string(loaded.PingTimeout), shown) << c.period << " " << c.typed;
    }
}

TEST_F(OptionsWindow, TheIntervalSpinStepsByOneSamplingPeriod)
{
    frmOptions &w = open();
    w.Text4[2]->setText("2000");
    w.Text6[0]->setText("2000");
    // Up adds one period, 2000 to 4000; down from 2000 bottoms out at 10.
    up(w.VScroll4[0]);
    EXPECT_EQ("4000", w.Text6[0]->text());
    w.Text6[0]->setText("2000");
    down(w.VScroll4[0]);
    EXPECT_EQ("10", w.Text6[0]->text());
    w.Text6[1]->setText("999");
    // The retry field stops at 1000, so a second up from 999 changes nothing.
    up(w.VScroll4[1]);
    up(w.VScroll4[1]);
    EXPECT_EQ("1000", w.Text6[1]->text());
    // The bar returns to 0 after each step, so the next click moves it again.
    EXPECT_EQ(0, w.VScroll4[1]->value());
}
