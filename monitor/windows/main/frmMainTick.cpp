#include "monitor/windows/main/frmMain.h"

#include "monitor/controls/bargraph/Bargraph.h"
#include "monitor/controls/graph/Graph.h"
#include "monitor/core/Statistics.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Runtime.h"

#include <QDateTime>
#include <QLabel>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace {

// Bytes moved since the previous total. The counters are 32 bits wide and
// wrap (at gigabit rates every half minute): a negative difference is a wrap.
double counterDelta(double current, double previous)
{
    double delta = current - previous;
    if (delta < 0)
        delta += 4294967296.0;
    return delta;
}

QString unitText(const QString &letter) { return " K" + letter + "ps"; }

// A whole number of a quotient, as the tick's conversions need it; a division
// by zero (a meter maximum of 0 with a value above 0) ends the tick.
std::int32_t wholeQuotient(double numerator, double denominator, bool truncate)
{
    if (denominator == 0)
        throw std::domain_error("division by zero");
    const double q = numerator / denominator;
    const auto value = vb::ToLong(truncate ? std::trunc(q) : q);
    if (!value)
        throw std::overflow_error("overflow");
    return *value;
}

// The number a label holds as the tick's own state; anything else ends the tick.
double captionNumber(const QLabel *label)
{
    const std::optional<double> value = vb::StrictNumber(label->text());
    if (!value)
        throw std::invalid_argument("caption is not a number");
    return *value;
}

// Paints one tray picture. A picture that cannot be painted (a program folder
// that cannot be written, say) leaves the icon as it was; the tick goes on.
template <typename Paint>
void paintIcon(Paint paint)
{
    try {
        paint();
    } catch (const std::runtime_error &) {
    }
}

CTray &existing(const std::unique_ptr<CTray> &tray)
{
    if (!tray)
        throw std::logic_error("no such icon");
    return *tray;
}

} // namespace

void frmMain::updateTrayIcons(const QString &letter)
{
    Module1::Globals &m = g_;
    const QString unit = unitText(letter);
    const std::int32_t v0 = MeterValue[0];
    const std::int32_t v1 = MeterValue[1];
    const std::int32_t v2 = MeterValue[2];

    // 17. The three-bar icon.
    if (m.ShowSystrayBars) {
        for (int i = 0; i < 3; ++i) {
            // An idle direction shows no bar, not the last traffic it had.
            const std::int32_t v = MeterValue[std::size_t(i)];
            TrayBarHeight[std::size_t(i)] =
                v > 0 ? std::int16_t(wholeQuotient(16.0 * v, Bargraph1[std::size_t(i)]->Max(), false)) : 0;
        }
        paintIcon([&] {
            MakeIcon(m.DownloadColor, m.UploadColor, m.PingColor, TrayBarHeight[0], TrayBarHeight[1],
                     TrayBarHeight[2]);
        });
    }

    // 18. Its tip, and the periodic re-adding.
    const QString trayPingUnit = m.PingTranslate != 0 ? unit : QStringLiteral(" mSec");
    const QString pingText = m.EnablePing ? vb::NumText(v2) : QString();
    CTray &first = existing(Tray1);
    if (m.TrayRefreshCount > 20)
        first.ShowIcon();
    const QString tip = "Download = " + vb::NumText(v0) + unit + "  Upload = " + vb::NumText(v1) + unit +
                        "  Ping = " + pingText + trayPingUnit;
    first.setTipText(tip);

    // 19. Number icons.
    if (!m.ShowSystrayValues)
        return;
    if (m.ShowSystrayTypeValues != 0) {
        for (int i = 0; i < 3; ++i) {
            const std::int32_t v = std::max(MeterValue[std::size_t(i)], 0);
            TrayValueText[std::size_t(i)] = v <= 999 ? QString::number(v).rightJustified(3, ' ') : "999";
        }
        struct Icon {
            const std::unique_ptr<CTray> &tray;
            PictureBox *box;
            int series;
            std::int32_t color;
            QString tip;
        };
        const Icon icons[] = {
            {Tray4, picNotify4, 2, m.PingColor, "Ping = " + pingText + trayPingUnit},
            {Tray3, picNotify3, 1, m.UploadColor, "Upload = " + vb::NumText(v1) + unit},
            {Tray2, picNotify2, 0, m.DownloadColor, "Download = " + vb::NumText(v0) + unit},
        };
        for (const Icon &icon : icons) {
            paintIcon([&] {
                MakeNumberIcon(TrayValueText[std::size_t(icon.series)], icon.color, icon.color, icon.color, icon.box);
            });
            CTray &tray = existing(icon.tray);
            if (m.TrayRefreshCount > 20)
                tray.ShowIcon();
            tray.setTipText(icon.tip);
        }
    } else {
        for (int i = 0; i < 3; ++i) {
            const std::int32_t v = MeterValue[std::size_t(i)];
            TrayValueText[std::size_t(i)] =
                v > 0 ? vb::NumText(wholeQuotient(9.0 * v, Bargraph1[std::size_t(i)]->Max(), true)) : "0";
        }
        paintIcon([&] {
            MakeNumberIcon(TrayValueText[0] + TrayValueText[1] + TrayValueText[2], m.DownloadColor, m.UploadColor,
                           m.PingColor, picNotify2);
        });
        CTray &tray = existing(Tray2);
        if (m.TrayRefreshCount > 20)
            tray.ShowIcon();
        tray.setTipText(tip);
    }
}

bool frmMain::tickMayGoOn() const { return !exited_ && !closing_; }

void frmMain::Timer1_Timer()
{
    try {
        tick();
    } catch (const std::out_of_range &) {
        // The buffer is full (or a table index is out of range): write what it holds.
        store_.SaveToDatabase(SampleCount);
    } catch (...) {
        // Any other failure ends this tick; the next one starts afresh.
    }
}

void frmMain::tick()
{
    Module1::Globals &m = g_;
    // The yields below run what is pending; the window repaints once, after the tick.
    vb::CheapYields cheapYields;

    // 1. Tick time and the samples-per-second factor. The tick count is taken
    // as wrapping 32-bit milliseconds, so the difference stays right when the
    // system tick count passes its sign or wraps.
    m.LastTickCount = static_cast<std::int32_t>(vb::GetTickCount());
    const auto ticks = [](std::int32_t count) { return static_cast<std::uint32_t>(count); };
    // The baseline moves with the byte totals and never without them:
    // a tick that ends early leaves both, so the next rate spans the real
    // interval since the totals were taken.
    const std::int32_t previousTick = PreviousTickCount && *PreviousTickCount != 0
                                          ? *PreviousTickCount
                                          : static_cast<std::int32_t>(ticks(m.LastTickCount) - ticks(m.SamplesPerSecond));
    const std::uint32_t elapsed = ticks(m.LastTickCount) - ticks(previousTick);
    if (elapsed == 0)
        return; // no time has passed: the factor has no value
    const double f = 1000.0 / elapsed;

    // 2. Counters of every interface.
    adaptors_.UpdateAdaptors(false);
    if (m.WatchingIP < 0 || m.WatchingIP >= int(adaptors_.Adaptors.size()))
        return; // no interface to watch: nothing to record
    const AdaptorInfo &watched = adaptors_.Adaptors[std::size_t(m.WatchingIP)];

    // 3-5. The sample's column.
    SampleCount = SampleCount + 1;
    if (SampleCount >= int(m.SavePerSecondArray.size())) {
        SampleCount = SampleCount - 1; // the buffer is full: this tick's sample is not kept
        throw std::out_of_range("sample buffer full");
    }
    m.SavePerSecondArray[std::size_t(SampleCount)] = float(f);
    Label1->setText(vb::NumText(SampleCount));
    lblErrRCV->setText(vb::NumText(watched.InErrors));
    lblErrSND->setText(vb::NumText(watched.OutErrors));
    const QDateTime now = QDateTime::currentDateTime();
    m.SaveArray.at(0, SampleCount) = now.time().second();
    // Rates and ping stay 0 unless this tick measures them, so an exit during
    // the yields below never saves what an earlier cycle left in the column.
    m.SaveArray.at(1, SampleCount) = 0;
    m.SaveArray.at(2, SampleCount) = 0;
    m.SaveArray.at(3, SampleCount) = 0;
    const QTime second(now.time().hour(), now.time().minute(), now.time().second());
    m.SaveDateArray[std::size_t(SampleCount)] = QDateTime(now.date(), second);

    // 6.
    vb::DoEvents();
    if (!tickMayGoOn())
        return;

    // 7. Current totals.
    const AdaptorInfo &current = adaptors_.Adaptors[std::size_t(m.WatchingIP)];
    const double received = current.InOctets;
    const double sent = current.OutOctets;

    // 8. Ping on its schedule.
    if (m.EnablePing) {
        if (m.PingCountdown <= 0) {
            ping_.LastPing = ping_.GetPingTime();
            m.PingCountdown = vb::ToLong(double(m.PingmSeconds) / m.SamplesPerSecond).value_or(0);
        }
        m.PingCountdown = m.PingCountdown - 1;
    }

    // 9. Units.
    const double multiplier = m.DisplayBytes ? 1 : 8;
    const QString letter = m.DisplayBytes ? "B" : "b";
    vb::DoEvents();
    if (!tickMayGoOn())
        return;

    // 10-11. Rates; a baseline tick (no previous total) records 0.
    const double previousReceived = captionNumber(lblBytesReceived);
    const double previousSent = captionNumber(lblBytesSends);
    double d = 0;
    double u = 0;
    if (previousReceived != 0)
        d = vb::RoundHalfEven(multiplier * (f * (counterDelta(received, previousReceived) / 1024)), 1);
    m.SaveArray.at(1, SampleCount) = vb::ToLong(d).value_or(0);
    if (previousSent != 0)
        u = vb::RoundHalfEven(multiplier * (f * (counterDelta(sent, previousSent) / 1024)), 1);
    m.SaveArray.at(2, SampleCount) = vb::ToLong(u).value_or(0);

    // 12. Ping bookkeeping.
    if (m.EnablePing && previousReceived != 0) {
        if (ping_.LastPing == 0)
            lblInvalidPing->setText(vb::NumText(captionNumber(lblInvalidPing) + 1));
        CurrentPing = ping_.LastPing;
        m.SaveArray.at(3, SampleCount) = ping_.LastPing;
    }

    // 13. Current values.
    vb::DoEvents();
    if (!tickMayGoOn())
        return;
    const QString unit = unitText(letter);
    lblCurrentDnldValue->setText(vb::NumText(d) + unit);
    lblCurrentUpldValue->setText(vb::NumText(u) + unit);

    // 14. Statistics.
    MeterValue[0] = Statistics::GetAvg(m, m.BarDisplay, d, m.SaveArray, 1, m.BarSample, SampleCount);
    MeterValue[1] = Statistics::GetAvg(m, m.BarDisplay, u, m.SaveArray, 2, m.BarSample, SampleCount);
    MeterValue[2] = 0;
    if (m.EnablePing)
        MeterValue[2] = Statistics::GetAvg(m, m.PingDisplay, CurrentPing, m.SaveArray, 3, m.PingSample, SampleCount);
    const std::int32_t averageDl = Statistics::GetAvg(m, 1, d, m.SaveArray, 1, m.GraphSample, SampleCount);
    const std::int32_t averageUl = Statistics::GetAvg(m, 1, u, m.SaveArray, 2, m.GraphSample, SampleCount);
    const std::int32_t peakDl = Statistics::GetAvg(m, 0, d, m.SaveArray, 1, m.GraphSample, SampleCount);
    const std::int32_t peakUl = Statistics::GetAvg(m, 0, u, m.SaveArray, 2, m.GraphSample, SampleCount);
    std::int32_t averagePing = 0;
    if (m.EnablePing)
        averagePing = Statistics::GetAvg(m, 1, CurrentPing, m.SaveArray, 3, m.GraphSample, SampleCount);
    lblAverageDl->setText(vb::NumText(averageDl) + unit);
    lblAverageUl->setText(vb::NumText(averageUl) + unit);
    lblPeakDl->setText(vb::NumText(peakDl) + unit);
    lblPeakUl->setText(vb::NumText(peakUl) + unit);
    const QString pingUnit = m.PingTranslate != 0 ? unit : QStringLiteral(" mSec");
    if (m.EnablePing) {
        lblAveragePing->setText(vb::NumText(averagePing) + pingUnit);
        lblPingRT->setText(vb::NumText(ping_.LastPing) + " mSec");
    }

    // 15. The live graph.
    if (LiveView) {
        const bool withPing = m.PingDisplayGraph == 1;
        if (m.GraphDisplay == m.BarDisplay) {
            LiveGraphValues[0] = MeterValue[0];
            LiveGraphValues[1] = MeterValue[1];
            if (withPing)
                LiveGraphValues[2] = MeterValue[2];
        } else if (m.GraphDisplay == 1) {
            LiveGraphValues[0] = averageDl;
            LiveGraphValues[1] = averageUl;
            if (withPing)
                LiveGraphValues[2] = averagePing;
        } else {
            LiveGraphValues[0] = Statistics::GetAvg(m, m.GraphDisplay, d, m.SaveArray, 1, m.GraphSample, SampleCount);
            LiveGraphValues[1] = Statistics::GetAvg(m, m.GraphDisplay, u, m.SaveArray, 2, m.GraphSample, SampleCount);
            if (withPing)
                LiveGraphValues[2] = Statistics::GetAvg(m, m.GraphDisplay, CurrentPing, m.SaveArray, 3, m.GraphSample, SampleCount);
        }
        try {
            Graph1->Add(std::vector<std::int32_t>(LiveGraphValues.begin(), LiveGraphValues.end()));
        } catch (const std::exception &) {
            // A point the graph cannot draw does not cost the sample.
        }
        if (!tickMayGoOn())
            return;
    }

    // 16. Meters, their scale, and the totals for the next tick.
    const std::array<std::array<QLabel *, 5> *, 3> scales = {&lblDnName, &lblUpName, &lblPnName};
    for (int i = 0; i < 3; ++i) {
        const std::int32_t v = MeterValue[std::size_t(i)];
        Bargraph *meter = Bargraph1[std::size_t(i)];
        if (m.AutomaticLimits && v > meter->Max()) {
            meter->setMax(v);
            if (m.ShowFloatingBars && floatingMeters_)
                floatingMeters_->setMeterMax(i, v);
            const QString scaleUnit = (i < 2 || m.PingTranslate != 0) ? " K" + letter : QStringLiteral(" mS");
            setScaleLabels(*scales[std::size_t(i)], v, scaleUnit);
        }
        meter->setValue(v);
        if (m.ShowFloatingBars && floatingMeters_)
            floatingMeters_->setMeterValue(i, v);
    }
    lblBytesReceived->setText(vb::NumText(received));
    lblBytesSends->setText(vb::NumText(sent));
    PreviousTickCount = m.LastTickCount;

    // 17-19. Tray icons.
    updateTrayIcons(letter);
    if (!tickMayGoOn())
        return;

    // 20.
    m.TrayRefreshCount = m.TrayRefreshCount + 1;
    if (m.TrayRefreshCount > 21)
        m.TrayRefreshCount = 0;

    // 21-22. Processing time and the adaptive period.
    double t = static_cast<std::uint32_t>(vb::GetTickCount()) - static_cast<std::uint32_t>(m.LastTickCount);
    if (m.OptionsOpen && tickReadout_)
        tickReadout_->showProcessingTime(t);
    if (t > m.SamplesPerSecond) {
        OverrunTicks = OverrunTicks + 1;
        if (OverrunTicks > 10) {
            t = t * 1.1;
            m.SamplesPerSecond = vb::ToLong(t).value_or(m.SamplesPerSecond);
            Timer1->setInterval(m.SamplesPerSecond);
            if (m.OptionsOpen && tickReadout_)
                tickReadout_->showPeriod(m.SamplesPerSecond);
            OverrunTicks = 0;
            GoodTicks = 0;
        }
    } else {
        GoodTicks = GoodTicks + 1;
        if (GoodTicks > 60) {
            OverrunTicks = 0;
            GoodTicks = 0;
        }
    }

    // 23. Flush a full buffer (also one that the stored size outgrew, so
    // that the next tick's sample has a column), and keep trying while the
    // store holds samples it could not write.
    if (vb::Val(m.UpdateSamples) <= SampleCount || SampleCount >= int(m.SavePerSecondArray.size()) - 1 ||
        store_.HasPending())
        store_.SaveToDatabase(SampleCount);
}

void frmMain::setScaleLabels(std::array<QLabel *, 5> &labels, double v, const QString &unit)
{
    labels[0]->setText(vb::NumText(v) + unit);
    labels[2]->setText(vb::NumText(vb::RoundHalfEven(v / 2, 1)) + unit);
    const double h = vb::Val(labels[2]->text());
    labels[1]->setText(vb::NumText(vb::RoundHalfEven(h / 2 + h, 1)) + unit);
    labels[3]->setText(vb::NumText(vb::RoundHalfEven(h - h / 2, 1)) + unit);
}

void frmMain::Graph1_MaxValueChange(const std::vector<std::int32_t> &MaxValue)
{
    // Raised from inside the graph's Add: nothing may unwind back through it.
    try {
        rescale(MaxValue);
    } catch (const std::exception &) {
    }
}

void frmMain::rescale(const std::vector<std::int32_t> &MaxValue)
{
    const Module1::Globals &m = g_;
    const QString letter = m.DisplayBytes ? "B" : "b";
    if (!m.AutomaticLimits)
        return;
    std::int32_t largest = 0;
    for (int i = 0; i < Graph1->Cursors() && i < int(MaxValue.size()); ++i)
        largest = std::max(largest, MaxValue[std::size_t(i)]);
    if (largest == 0)
        return;
    if (Graph1->Max() != vb::NumText(largest))
        Graph1->setMax(vb::NumText(largest));
    if (!mnuShowCurrent->isChecked())
        return;
    std::array<QLabel *, 5> *scales[] = {&lblDnName, &lblUpName, &lblPnName};
    const int series = m.PingDisplayGraph == 1 ? 3 : 2;
    for (int i = 0; i < series && i < int(MaxValue.size()); ++i) {
        const QString unit = (i < 2 || m.PingTranslate != 0) ? " K" + letter : QStringLiteral(" mS");
        Bargraph1[std::size_t(i)]->setMax(MaxValue[std::size_t(i)]);
        setScaleLabels(*scales[i], MaxValue[std::size_t(i)], unit);
    }
}

void frmMain::MakeIcon(std::int32_t Color1, std::int32_t Color2, std::int32_t Color3, std::int16_t hVal1,
                       std::int16_t hVal2, std::int16_t hVal3)
{
    trayPainter_.MakeIcon(Color1, Color2, Color3, hVal1, hVal2, hVal3, *picNotify1);
}

void frmMain::MakeNumberIcon(const QString &vText, std::int32_t Color1, std::int32_t Color2, std::int32_t Color3,
                             PictureBox *NewPicBox)
{
    trayPainter_.MakeNumberIcon(vText, Color1, Color2, Color3, *NewPicBox);
}
