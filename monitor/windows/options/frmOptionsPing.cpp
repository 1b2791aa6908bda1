// The Ping page: the host check, which turns a host name into the address the
// ping probe needs and sends three trial pings, and the timing fields' rules.
#include "monitor/windows/options/frmOptions.h"

#include "monitor/core/SettingsTable.h"
#include "monitor/windows/options/OptionsHost.h"
#include "monitor/windows/options/ResolveSocket.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Timer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>

#include <cmath>

namespace {

// The status texts shown in Label6 during a host check.
const QString kResolving = QStringLiteral("Host to ping:           Resolving...");
const QString kStopped = QStringLiteral("Host to ping:           Stopped...");
const QString kResolved = QStringLiteral("Host to ping:           Resolved");
const QString kErrorConnecting = QStringLiteral("Host to ping:           Error Connecting...");
const QString kNoResponse = QStringLiteral("! No Response !");

} // namespace

bool IsHostName(const QString &text)
{
    // Dotted form: four groups separated by dots, each beginning with a digit.
    static const QRegularExpression dotted(QStringLiteral("\\A[0-9].*\\.[0-9].*\\.[0-9].*\\.[0-9].*\\z"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression lowerCase(QStringLiteral("[a-z]"));
    return !dotted.match(text).hasMatch() || lowerCase.match(text).hasMatch();
}

void frmOptions::cmdResolve_Click()
{
    Label6->setText(kResolving);
    // The button stays off until the host text changes, because Text5_Change turns it back on.
    cmdResolve->setEnabled(false);
    if (!wskResolve->isClosed()) {
        wskResolve->Close();
        Label6->setText(kStopped);
    }
    wskResolve->RemoteHost = Text5->text();
    // A name is resolved by an asynchronous connect, with tmrOut as its time-out. An address goes
    // straight to the result handler without the socket.
    if (IsHostName(Text5->text())) {
        wskResolve->Connect();
        tmrOut->setEnabled(true);
    } else {
        wskResolve_Connect();
    }
    enableApply();
}

void frmOptions::wskResolve_Connect()
{
    Label6->setText(kResolved);
    tmrOut->setEnabled(false);
    // A name is replaced by the address it resolved to, so the address is what ping and Apply use.
    if (IsHostName(Text5->text()))
        Text5->setText(wskResolve->RemoteHostIP());
    setHostColour(QColor(0, 255, 0));
    m.PingHost = Text5->text();
    wskResolve->Close();

    std::int64_t sum = 0;
    int answered = 0;
    // Three pings are sent, and a time of 0 counts as no response. The average uses integer
    // division over the answers only: 20, 0 and 31 show 25 mSeconds.
    for (int k = 0; k < 3; ++k) {
        const std::int32_t t = host.GetPingTime();
        if (t == 0) {
            Label10[std::size_t(k)]->setText(kNoResponse);
        } else {
            Label10[std::size_t(k)]->setText(vb::NumText(int(t)) + " mSeconds");
            sum += t;
            ++answered;
        }
    }
    if (sum == 0 || answered == 0)
        Label10[3]->setText(kNoResponse);
    else
        Label10[3]->setText(vb::NumText(static_cast<long long>(sum / answered)) + " mSeconds");
}

void frmOptions::tmrOut_Timer()
{
    // The timer fired before a connect: the host turns red, and the socket and timer are stopped.
    Label6->setText(kErrorConnecting);
    setHostColour(QColor(255, 0, 0));
    wskResolve->Close();
    tmrOut->setEnabled(false);
}

void frmOptions::Text5_Change()
{
    setHostColour(QColor());
    cmdResolve->setEnabled(true);
    // A host that has not been checked is not pinged until the settings are applied or reloaded.
    if (!IsLoading)
        m.EnablePing = false;
    // During loading, ping keeps its loaded state and the caption shows it.
    host.setPingFrameCaption(m.EnablePing ? "Ping" : "Ping Disabled");
}

void frmOptions::Text6_Change(int) { enableApply(); }

void frmOptions::Text6_LostFocus(int Index)
{
    QLineEdit *field = Text6[std::size_t(Index)];
    auto bound = [field](auto outside, const char *replacement) {
        const std::optional<double> n = vb::StrictNumber(field->text());
        if (n && outside(*n))
            field->setText(replacement);
    };
    // A lone "." skips the field's own bounds, but the time-out check below still runs.
    if (field->text() != ".") {
        switch (Index) {
        case 0: {
            // The ping interval is a whole number of sampling periods.
            const double period = vb::Val(Text4[2]->text());
            const double interval = vb::Val(field->text());
            if (period > 0) {
                // The interval is raised to the next whole number of periods: with a 1000 ms
                // period, 2500 becomes 3000.
                const double periods = interval / period;
                if (periods != std::floor(periods))
                    field->setText(vb::NumText((std::floor(periods) + 1) * period));
            }
            bound([](double n) { return n > 60000; }, "60000");
            bound([](double n) { return n < 10; }, "10");
            if (const std::optional<double> n = vb::StrictNumber(field->text())) {
                // The interval and its countdown take effect on the running ping before any Apply.
                m.PingmSeconds = vb::ToLong(*n).value_or(m.PingmSeconds);
                if (m.SamplesPerSecond > 0)
                    m.PingCountdown = Settings::PingCountdownFor(m.PingmSeconds, m.SamplesPerSecond);
            }
            break;
        }
        case 1:
            bound([](double n) { return n > 1000; }, "1000");
            bound([](double n) { return n < 10; }, "10");
            break;
        case 2:
            bound([](double n) { return n > 60000; }, "60000");
            bound([](double n) { return n < 100; }, "100");
            break;
        default:
            break;
        }
    }
    // A probe must end within one sampling period: a time-out above it shows
    // what the settings loader will make of it.
    if (vb::Val(Text6[2]->text()) > m.SamplesPerSecond) {
        const std::int32_t timeout = Settings::FromText(Settings::PingTimeout, Text6[2]->text());
        Text6[2]->setText(vb::NumText(Settings::PingTimeoutWithin(timeout, m.SamplesPerSecond)));
    }
}

void frmOptions::VScroll4_Change(int Index)
{
    if (VScroll4[std::size_t(Index)]->value() == 0)
        return;
    // The interval field steps by one sampling period per click; the other fields step by 1.
    const double step = Index == 0 ? vb::Val(Text4[2]->text()) : 1;
    spin(VScroll4[std::size_t(Index)], Text6[std::size_t(Index)], step);
    // The bounds are applied right after the arrow moves the field.
    Text6_LostFocus(Index);
}
