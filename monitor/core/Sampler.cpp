#include "monitor/core/Sampler.h"

#include "monitor/core/SettingsTable.h"
#include "monitor/core/Statistics.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Runtime.h"

#include <QDateTime>

#include <algorithm>
#include <exception>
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

} // namespace

TickResult Sampler::Tick(SamplerView &view)
{
    TickResult result;
    try {
        tick(view, result);
    } catch (const std::out_of_range &) {
        // The buffer is full (or a table index is out of range): write what it holds.
        result.end = TickResult::End::OutOfRange;
        Flush();
        result.flushed = true;
        result.pending = store_.HasPending();
    } catch (...) {
        // Any other failure ends this tick; the next one starts afresh.
        result.end = TickResult::End::Failed;
    }
    return result;
}

void Sampler::Flush() { store_.SaveToDatabase(SampleCount); }

void Sampler::restartRates()
{
    previousReceived_ = 0;
    previousSent_ = 0;
}

bool Sampler::yield(const SamplerView &view)
{
    vb::DoEvents();
    return view.tickMayGoOn();
}

void Sampler::tick(SamplerView &view, TickResult &r)
{
    Module1::Globals &m = g_;
    // The yields below run what is pending; the windows repaint once, after the tick.
    vb::CheapYields cheapYields;
    const auto stopped = [&r] { r.end = TickResult::End::Stopped; };
    r.invalidPings = invalidPings_;
    r.LastPing = ping_.LastPing;

    // The tick time and the samples-per-second factor. The tick count is taken
    // as wrapping 32-bit milliseconds, so the difference stays right when the
    // system tick count passes its sign or wraps.
    m.LastTickCount = static_cast<std::int32_t>(vb::GetTickCount());
    const auto ticks = [](std::int32_t count) { return static_cast<std::uint32_t>(count); };
    // The baseline moves with the byte totals and never without them:
    // a tick that ends early leaves both, so the next rate spans the real
    // interval since the totals were taken.
    const std::int32_t previousTick =
        PreviousTickCount && *PreviousTickCount != 0
            ? *PreviousTickCount
            : static_cast<std::int32_t>(ticks(m.LastTickCount) - ticks(m.SamplesPerSecond));
    const std::uint32_t elapsed = ticks(m.LastTickCount) - ticks(previousTick);
    if (elapsed == 0) {
        r.end = TickResult::End::NoTime; // no time has passed: the factor has no value
        return;
    }
    const double f = 1000.0 / elapsed;

    // The counters of every interface.
    adaptors_.UpdateAdaptors(false);
    if (m.WatchingIP < 0 || m.WatchingIP >= int(adaptors_.Adaptors.size())) {
        r.end = TickResult::End::NoInterface; // nothing to record
        return;
    }
    const AdaptorInfo &watched = adaptors_.Adaptors[std::size_t(m.WatchingIP)];

    // The sample's column, taken before anything is written into it.
    SampleCount = SampleCount + 1;
    if (SampleCount >= int(m.SavePerSecondArray.size())) {
        SampleCount = SampleCount - 1; // the buffer is full: this tick's sample is not kept
        throw std::out_of_range("sample buffer full");
    }
    m.SavePerSecondArray[std::size_t(SampleCount)] = float(f);
    r.SampleCount = SampleCount;
    r.InErrors = watched.InErrors;
    r.OutErrors = watched.OutErrors;
    view.showTick(TickStage::Sampled, r);
    const QDateTime now = QDateTime::currentDateTime();
    m.SaveArray.at(0, SampleCount) = now.time().second();
    // Rates and ping stay 0 unless this tick measures them, so an exit during
    // the yields below never saves what an earlier cycle left in the column.
    m.SaveArray.at(1, SampleCount) = 0;
    m.SaveArray.at(2, SampleCount) = 0;
    m.SaveArray.at(3, SampleCount) = 0;
    const QTime second(now.time().hour(), now.time().minute(), now.time().second());
    m.SaveDateArray[std::size_t(SampleCount)] = QDateTime(now.date(), second);

    // Menus, the close request and the options window may run here and
    // change the settings that the rest of the tick reads.
    if (!yield(view))
        return stopped();

    // The totals as they are now (the settings may name another interface).
    const AdaptorInfo &current = adaptors_.Adaptors[std::size_t(m.WatchingIP)];
    const double received = current.InOctets;
    const double sent = current.OutOctets;

    // A probe when the ping countdown has run out; it blocks the tick for up to PingTimeout.
    if (m.EnablePing) {
        if (m.PingCountdown <= 0) {
            ping_.LastPing = ping_.GetPingTime();
            m.PingCountdown = Settings::PingCountdownFor(m.PingmSeconds, m.SamplesPerSecond);
        }
        m.PingCountdown = m.PingCountdown - 1;
    }

    // Kilobytes or kilobits per second.
    const double multiplier = m.DisplayBytes ? 1 : 8;
    r.letter = m.DisplayBytes ? "B" : "b";
    if (!yield(view))
        return stopped();

    // The rates over the time since the previous totals; a baseline tick (no
    // previous total) records 0.
    const double previousReceived = previousReceived_;
    const double previousSent = previousSent_;
    r.received = received;
    r.sent = sent;
    double d = 0;
    double u = 0;
    if (previousReceived != 0)
        d = vb::RoundHalfEven(multiplier * (f * (counterDelta(received, previousReceived) / 1024)), 1);
    m.SaveArray.at(1, SampleCount) = vb::ToLong(d).value_or(0);
    if (previousSent != 0)
        u = vb::RoundHalfEven(multiplier * (f * (counterDelta(sent, previousSent) / 1024)), 1);
    m.SaveArray.at(2, SampleCount) = vb::ToLong(u).value_or(0);
    r.download = d;
    r.upload = u;

    // The ping's sample. Every tick that still holds a failed probe counts,
    // not only the tick of the probe; a baseline tick neither counts nor keeps it.
    if (m.EnablePing && previousReceived != 0) {
        if (ping_.LastPing == 0) {
            invalidPings_ = invalidPings_ + 1;
            r.invalidPings = invalidPings_;
            view.showTick(TickStage::PingFailed, r);
        }
        CurrentPing = ping_.LastPing;
        m.SaveArray.at(3, SampleCount) = ping_.LastPing;
    }

    if (!yield(view))
        return stopped();
    view.showTick(TickStage::Rates, r);

    // The statistics. GetAvg may lower a window setting that is longer than the buffer.
    r.MeterValue[0] = Statistics::GetAvg(m, m.BarDisplay, d, m.SaveArray, 1, m.BarSample, SampleCount);
    r.MeterValue[1] = Statistics::GetAvg(m, m.BarDisplay, u, m.SaveArray, 2, m.BarSample, SampleCount);
    r.MeterValue[2] = 0;
    if (m.EnablePing)
        r.MeterValue[2] = Statistics::GetAvg(m, m.PingDisplay, CurrentPing, m.SaveArray, 3, m.PingSample, SampleCount);
    r.averageDl = Statistics::GetAvg(m, 1, d, m.SaveArray, 1, m.GraphSample, SampleCount);
    r.averageUl = Statistics::GetAvg(m, 1, u, m.SaveArray, 2, m.GraphSample, SampleCount);
    r.peakDl = Statistics::GetAvg(m, 0, d, m.SaveArray, 1, m.GraphSample, SampleCount);
    r.peakUl = Statistics::GetAvg(m, 0, u, m.SaveArray, 2, m.GraphSample, SampleCount);
    r.averagePing = 0;
    if (m.EnablePing)
        r.averagePing = Statistics::GetAvg(m, 1, CurrentPing, m.SaveArray, 3, m.GraphSample, SampleCount);
    r.LastPing = ping_.LastPing;
    view.showTick(TickStage::Statistics, r);

    // The live graph's point: the meters' statistic when the graph shows the
    // same one, else the graph's own.
    if (view.liveView()) {
        const bool withPing = m.PingDisplayGraph == 1;
        if (m.GraphDisplay == m.BarDisplay) {
            LiveGraphValues[0] = r.MeterValue[0];
            LiveGraphValues[1] = r.MeterValue[1];
            if (withPing)
                LiveGraphValues[2] = r.MeterValue[2];
        } else if (m.GraphDisplay == 1) {
            LiveGraphValues[0] = r.averageDl;
            LiveGraphValues[1] = r.averageUl;
            if (withPing)
                LiveGraphValues[2] = r.averagePing;
        } else {
            LiveGraphValues[0] = Statistics::GetAvg(m, m.GraphDisplay, d, m.SaveArray, 1, m.GraphSample, SampleCount);
            LiveGraphValues[1] = Statistics::GetAvg(m, m.GraphDisplay, u, m.SaveArray, 2, m.GraphSample, SampleCount);
            if (withPing)
                LiveGraphValues[2] =
                    Statistics::GetAvg(m, m.GraphDisplay, CurrentPing, m.SaveArray, 3, m.GraphSample, SampleCount);
        }
        r.LiveGraphValues = LiveGraphValues;
        view.showTick(TickStage::Graph, r);
        if (!view.tickMayGoOn())
            return stopped();
    }

    // The meters, then the totals for the next tick, which moves its baseline with them.
    view.showTick(TickStage::Meters, r);
    previousReceived_ = received;
    previousSent_ = sent;
    PreviousTickCount = m.LastTickCount;
    view.showTick(TickStage::Totals, r);

    view.showTick(TickStage::Tray, r);
    if (!view.tickMayGoOn())
        return stopped();

    // The tray icons are added again on every 22nd tick (the count runs 0 to
    // 21), so that icons a restarted notification area lost come back.
    m.TrayRefreshCount = m.TrayRefreshCount + 1;
    if (m.TrayRefreshCount > 21)
        m.TrayRefreshCount = 0;

    // The tick's own duration. More than ten overruns before sixty-one ticks
    // within the period lengthen the period to 110 % of the last duration
    // (until the next settings load).
    double t = static_cast<std::uint32_t>(vb::GetTickCount()) - static_cast<std::uint32_t>(m.LastTickCount);
    r.processingTime = t;
    view.showTick(TickStage::ProcessingTime, r);
    if (t > m.SamplesPerSecond) {
        OverrunTicks = OverrunTicks + 1;
        if (OverrunTicks > 10) {
            t = t * 1.1;
            m.SamplesPerSecond = vb::ToLong(t).value_or(m.SamplesPerSecond);
            r.lengthenedPeriod = m.SamplesPerSecond;
            view.showTick(TickStage::Period, r);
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

    // A full buffer goes to the store (also one that the stored size outgrew,
    // so that the next tick's sample has a column), and the store is tried
    // again while it holds samples it could not write.
    if (vb::Val(m.UpdateSamples) <= SampleCount || SampleCount >= int(m.SavePerSecondArray.size()) - 1 ||
        store_.HasPending()) {
        Flush();
        r.flushed = true;
        r.pending = store_.HasPending();
    }
}

Sampler::LiveGraphPage Sampler::RebuildLiveGraph(SampleTable &GraphArray, std::int16_t SaveGraphDisplay,
                                                 std::int16_t &SaveGraphSample) const
{
    const Module1::Globals &m = g_;
    const std::int32_t count = std::clamp<std::int32_t>(SampleCount, 0, std::max(0, m.SaveArray.lastColumn()));
    LiveGraphPage page;
    page.first = count > LiveGraphPoints ? (count - 1) / LiveGraphPoints * LiveGraphPoints : 0;
    page.last = count;
    GraphArray.redim(4, count + 1, false);
    for (std::int32_t i = 0; i <= count; ++i) {
        for (std::int16_t s = 0; s < 3; ++s) {
            try {
                GraphArray.at(s, i) = Statistics::GetAvg(m, SaveGraphDisplay, m.SaveArray.at(s + 1, i), m.SaveArray,
                                                         std::int16_t(s + 1), SaveGraphSample, count, true, i);
            } catch (const std::exception &) {
                // A statistic that cannot be formed (an overflowing sum) shows as 0.
            }
        }
    }
    return page;
}
