// How the main window shows a sampling tick: the model (Sampler) works the
// tick out and calls showTick at each stage, at the same points relative to
// its yields as the labels, meters, graph and icons have always changed.
#include "monitor/windows/main/FormDesign.h"
#include "monitor/windows/main/frmMain.h"

#include "monitor/controls/bargraph/Bargraph.h"
#include "monitor/controls/graph/Graph.h"
#include "platform/runtime/Convert.h"

#include <QFontMetricsF>
#include <QLabel>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace {

QString unitText(const QString &letter) { return " K" + letter + "ps"; }

// A whole number of a quotient, as the icons' scaling needs it; a division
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

// Paints one tray picture. A picture that cannot be painted (a program folder
// that cannot be written, say) leaves the icon as it was; the tick goes on.
template <typename Paint> void paintIcon(Paint paint)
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

void frmMain::Timer1_Timer() { sampler_.Tick(*this); }

bool frmMain::tickMayGoOn() const { return !exited_ && !closing_; }

void frmMain::showTick(TickStage stage, const TickResult &r)
{
    const Module1::Globals &m = g_;
    switch (stage) {
    case TickStage::Sampled:
        Label1->setText(vb::NumText(r.SampleCount));
        lblErrRCV->setText(vb::NumText(r.InErrors));
        lblErrSND->setText(vb::NumText(r.OutErrors));
        return;
    case TickStage::PingFailed:
        lblInvalidPing->setText(vb::NumText(r.invalidPings));
        return;
    case TickStage::Rates: {
        const QString unit = unitText(r.letter);
        showFigure(lblCurrentDnldValue, vb::NumText(r.download) + unit);
        showFigure(lblCurrentUpldValue, vb::NumText(r.upload) + unit);
        return;
    }
    case TickStage::Statistics:
        showStatistics(r);
        return;
    case TickStage::Graph:
        try {
            Graph1->Add(std::vector<std::int32_t>(r.LiveGraphValues.begin(), r.LiveGraphValues.end()));
        } catch (const std::exception &) {
            // A point the graph cannot draw does not cost the sample.
        }
        return;
    case TickStage::Meters:
        showMeters(r);
        return;
    case TickStage::Totals:
        showTotals(r.received, r.sent);
        return;
    case TickStage::Tray:
        showTrayIcons(r);
        return;
    case TickStage::ProcessingTime:
        // Shown only while the options window is open.
        if (m.OptionsOpen && tickReadout_)
            tickReadout_->showProcessingTime(r.processingTime);
        return;
    case TickStage::Period:
        showPeriod(r.lengthenedPeriod.value_or(m.SamplesPerSecond));
        return;
    }
}

void frmMain::showStatistics(const TickResult &r)
{
    const Module1::Globals &m = g_;
    const QString unit = unitText(r.letter);
    showFigure(lblAverageDl, vb::NumText(r.averageDl) + unit);
    showFigure(lblAverageUl, vb::NumText(r.averageUl) + unit);
    showFigure(lblPeakDl, vb::NumText(r.peakDl) + unit);
    showFigure(lblPeakUl, vb::NumText(r.peakUl) + unit);
    // With ping off the ping labels keep their texts.
    const QString pingUnit = m.PingTranslate != 0 ? unit : QStringLiteral(" mSec");
    if (m.EnablePing) {
        showFigure(lblAveragePing, vb::NumText(r.averagePing) + pingUnit);
        showFigure(lblPingRT, vb::NumText(r.LastPing) + " mSec");
    }
}

void frmMain::showMeters(const TickResult &r)
{
    const Module1::Globals &m = g_;
    const std::array<std::array<QLabel *, 5> *, 3> scales = {&lblDnName, &lblUpName, &lblPnName};
    for (int i = 0; i < 3; ++i) {
        const std::int32_t v = r.MeterValue[std::size_t(i)];
        Bargraph *meter = Bargraph1[std::size_t(i)];
        // With automatic limits a new highest value raises the maximum and
        // rewrites the scale; a lower one never lowers it.
        if (m.AutomaticLimits && v > meter->Max()) {
            meter->setMax(v);
            if (m.ShowFloatingBars && floatingMeters_)
                floatingMeters_->setMeterMax(i, v);
            const QString scaleUnit = (i < 2 || m.PingTranslate != 0) ? " K" + r.letter : QStringLiteral(" mS");
            setScaleLabels(*scales[std::size_t(i)], v, scaleUnit);
        }
        meter->setValue(v);
        if (m.ShowFloatingBars && floatingMeters_)
            floatingMeters_->setMeterValue(i, v);
    }
}

void frmMain::showTotals(double received, double sent)
{
    lblBytesReceived->setText(vb::NumText(received));
    lblBytesSends->setText(vb::NumText(sent));
}

void frmMain::restartRates()
{
    sampler_.restartRates();
    showTotals(sampler_.previousReceived(), sampler_.previousSent());
}

void frmMain::showPeriod(std::int32_t SamplesPerSecond)
{
    Timer1->setInterval(SamplesPerSecond);
    if (g_.OptionsOpen && tickReadout_)
        tickReadout_->showPeriod(SamplesPerSecond);
}

void frmMain::showTrayIcons(const TickResult &r)
{
    const Module1::Globals &m = g_;
    const QString unit = unitText(r.letter);
    const std::int32_t v0 = r.MeterValue[0];
    const std::int32_t v1 = r.MeterValue[1];
    const std::int32_t v2 = r.MeterValue[2];

    // The three-bar icon: each bar a sixteenth of its meter's maximum.
    if (m.ShowSystrayBars) {
        for (int i = 0; i < 3; ++i) {
            // An idle direction shows no bar, not the last traffic it had.
            const std::int32_t v = r.MeterValue[std::size_t(i)];
            TrayBarHeight[std::size_t(i)] =
                v > 0 ? std::int16_t(wholeQuotient(16.0 * v, Bargraph1[std::size_t(i)]->Max(), false)) : 0;
        }
        paintIcon([&] {
            MakeIcon(m.DownloadColor, m.UploadColor, m.PingColor, TrayBarHeight[0], TrayBarHeight[1], TrayBarHeight[2]);
        });
    }

    // The first icon's tip; every 22nd tick the icons are added again.
    const QString trayPingUnit = m.PingTranslate != 0 ? unit : QStringLiteral(" mSec");
    const QString pingText = m.EnablePing ? vb::NumText(v2) : QString();
    CTray &first = existing(Tray1);
    if (m.TrayRefreshCount > 20)
        first.ShowIcon();
    const QString tip = "Download = " + vb::NumText(v0) + unit + "  Upload = " + vb::NumText(v1) + unit +
                        "  Ping = " + pingText + trayPingUnit;
    first.setTipText(tip);

    // The number icons: three, or one with a digit of ninths per series.
    if (!m.ShowSystrayValues)
        return;
    if (m.ShowSystrayTypeValues != 0) {
        for (int i = 0; i < 3; ++i) {
            const std::int32_t v = std::max(r.MeterValue[std::size_t(i)], 0);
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
            const std::int32_t v = r.MeterValue[std::size_t(i)];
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

void frmMain::setScaleLabels(std::array<QLabel *, 5> &labels, double v, const QString &unit)
{
    showFigure(labels[0], vb::NumText(v) + unit);
    showFigure(labels[2], vb::NumText(vb::RoundHalfEven(v / 2, 1)) + unit);
    const double h = vb::Val(labels[2]->text());
    showFigure(labels[1], vb::NumText(vb::RoundHalfEven(h / 2 + h, 1)) + unit);
    showFigure(labels[3], vb::NumText(vb::RoundHalfEven(h - h / 2, 1)) + unit);
}

bool frmMain::figureMayNotFit(const QLabel *label, const QString &text)
{
    if (figureAdvances_.empty() || label->font() != figureFont_) {
        figureFont_ = label->font();
        const QFontMetricsF metrics(figureFont_);
        figureAdvances_.clear();
        for (char16_t c = u' '; c <= u'~'; ++c)
            figureAdvances_.push_back(metrics.horizontalAdvance(QChar(c)));
    }
    qreal width = 0;
    for (const QChar c : text) {
        if (c.unicode() < u' ' || c.unicode() > u'~')
            return true;
        width += figureAdvances_[std::size_t(c.unicode() - u' ')];
    }
    return width > label->contentsRect().width();
}

void frmMain::showFigure(QLabel *label, const QString &text)
{
    // A figure's width as drawn is the sum of its characters' advances (its
    // digits, point, blank and unit letters are not kerned): only a figure that
    // may not fit is shaped to be measured, besides being shaped to be drawn.
    if (figureMayNotFit(label, text) && label->fontMetrics().horizontalAdvance(text) > label->contentsRect().width()) {
        int digits = 0;
        for (const QChar c : text) {
            if (c.isDigit())
                ++digits;
            else if (c != '-')
                break;
        }
        // Straight to a fast link's width, so that rising traffic widens the
        // window once, not by a digit at a time.
        digits = std::max(digits, int(QString::number(formdesign::kFastestLinkKbps).size()));
        if (digits > figureDigits_) {
            figureDigits_ = digits;
            fitLiveViewToFont();
            fitSavedViewToFont();
        }
    }
    label->setText(text);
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
