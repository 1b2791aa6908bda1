// The options window's edits: each one shows at once on the running program
// without being stored, and keeps its field within its bounds.
#include "monitor/windows/options/frmOptions.h"

#include "monitor/controls/bargraph/Bargraph.h"
#include "monitor/controls/graph/Graph.h"
#include "monitor/core/SettingsTable.h"
#include "monitor/windows/options/ColorPicker.h"
#include "monitor/windows/options/OptionsHost.h"
#include "platform/runtime/Convert.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>

#include <cmath>
#include <exception>
#include <optional>

namespace {

// A meter limit is a 32-bit whole number; a value beyond that leaves the meter as it is.
void setMeterLimits(Bargraph *meter, double max, double min)
{
    // A missing meter, such as a floating bar that is not shown, is skipped.
    if (!meter)
        return;
    // Each limit is converted and set on its own. With max 1e12 and min 0, only the minimum
    // changes.
    const std::optional<std::int32_t> wholeMax = vb::ToLong(max);
    const std::optional<std::int32_t> wholeMin = vb::ToLong(min);
    if (wholeMax)
        meter->setMax(*wholeMax);
    if (wholeMin)
        meter->setMin(*wholeMin);
}

// Label 0 shows max and label 4 shows min. Label 2 is the midpoint, and labels 1 and 3 are that
// midpoint plus and minus half of itself. With max 100 and min 20 the labels read 100, 90, 60, 30,
// 20.
void setScaleLabels(const std::array<QLabel *, 5> &labels, double max, double min)
{
    labels[0]->setText(vb::NumText(max));
    labels[4]->setText(vb::NumText(min));
    const double middle = vb::RoundHalfEven((max - min) / 2 + min, 1);
    labels[2]->setText(vb::NumText(middle));
    labels[1]->setText(vb::NumText(vb::RoundHalfEven(middle + middle / 2, 1)));
    labels[3]->setText(vb::NumText(vb::RoundHalfEven(middle - middle / 2, 1)));
}

} // namespace

// The thresholds are tested in rising order, each one overriding the last, and all of them are
// strict. 56600 gives "56.6 Kbps". Mbps and Gbps use integer division, so 1500000 gives "1 Mbps".
QString OptionsLinkSpeedText(std::int32_t speed)
{
    QString text = QStringLiteral("0 bps");
    if (speed > 1000)
        text = vb::NumText(vb::RoundHalfEven(double(speed) / 1000, 1)) + " Kbps";
    if (speed > 1000000)
        text = vb::NumText(speed / 1000000) + " Mbps";
    if (speed > 1000000000)
        text = vb::NumText(speed / 1000000000) + " Gbps";
    return text;
}

void frmOptions::Combo1_Click()
{
    const int selected = Combo1->currentIndex();
    const std::deque<AdaptorInfo> &adaptors = host.Adaptors();
    // An index out of range, such as -1 from an empty list, changes nothing, so m.WatchingIP keeps
    // its value.
    if (selected < 0 || selected >= int(adaptors.size()))
        return;
    const AdaptorInfo &adaptor = adaptors[std::size_t(selected)];
    m.WatchingIP = std::int16_t(selected);
    host.lblAdaptorType()->setText(adaptor.AdaptorType);
    // The next tick starts its rates afresh on this interface.
    if (!IsLoading)
        host.restartRates();
    host.lblSpeedConnection()->setText(OptionsLinkSpeedText(adaptor.Speed));
    enableApply();
}

void frmOptions::Label7_Click(int Index)
{
    // A cancelled pick keeps the current colour, but the swatch, the targets and Apply are still
    // updated.
    const std::int32_t colour =
        ColorPicker::instance().pick(swatchColor_[std::size_t(Index)], this).value_or(swatchColor_[std::size_t(Index)]);
    setSwatch(Index, colour);
    Graph *graph = host.Graph1();
    // Indices 0 to 2 colour a series: its graph cursor, its bar and its floating bar when those
    // are shown. Index 3 colours the graph background.
    if (Index < 3) {
        // The graph has a ping series only while ping is drawn in it.
        if (Index < graph->Cursors())
            graph->setCursorColor(std::int16_t(Index), colour);
        host.Bargraph1(Index)->setForeColor(colour);
        if (m.ShowFloatingBars) {
            if (Bargraph *floating = host.floatingBargraph1(Index))
                floating->setForeColor(colour);
        }
    } else {
        graph->setBackColor(colour);
    }
    enableApply();
}

void frmOptions::statisticMode(QLineEdit *samples, std::int16_t &variable, int Index)
{
    // A statistic over a window suggests a window size; real time needs none.
    static const char *const suggestions[] = {"20", "10", "20"};
    // Modes 0 to 2 are statistics and overwrite the samples field with a suggestion. Mode 3 only
    // disables the field.
    if (Index < 3) {
        samples->setEnabled(true);
        samples->setText(suggestions[Index]);
    } else {
        samples->setEnabled(false);
    }
    // variable is the running display mode in m, so the change shows at once.
    variable = std::int16_t(Index);
    enableApply();
}

void frmOptions::Option1_Click(int Index) { statisticMode(Text1[0], m.GraphDisplay, Index); }
void frmOptions::Option2_Click(int Index) { statisticMode(Text1[1], m.BarDisplay, Index); }
void frmOptions::Option3_Click(int Index) { statisticMode(Text1[2], m.PingDisplay, Index); }

void frmOptions::Text1_Change(int Index)
{
    QLineEdit *field = Text1[std::size_t(Index)];
    // A text that is no number is left for the user to finish.
    const std::optional<double> n = vb::StrictNumber(field->text());
    // Below 1 is raised to 1, so "0.5" becomes "1".
    if (n && *n < 1)
        field->setText("1");
    enableApply();
}

void frmOptions::Check1_Click()
{
    m.AutomaticLimits = Check1->isChecked();
    // Re-runs the limit handler, so unticking pushes the manual limits typed in Text2 at once.
    Text2_Change(0);
    enableApply();
}

void frmOptions::Text2_Change(int)
{
    // Manual limits only. Both are rounded to one decimal before they reach the graph, the meters
    // and the scale labels.
    if (!m.AutomaticLimits) {
        const double max = vb::RoundHalfEven(vb::Val(Text2[0]->text()), 1);
        const double min = vb::RoundHalfEven(vb::Val(Text2[1]->text()), 1);
        // A scale the graph cannot lay out keeps what it could take.
        for (const auto &[setter, value] : {std::pair{&Graph::setMax, max}, std::pair{&Graph::setMin, min}}) {
            // Each setter has its own try, so a rejected maximum still lets the minimum be tried.
            try {
                (host.Graph1()->*setter)(vb::NumText(value));
            } catch (const std::exception &) {
            }
        }
        // Only meters 0 and 1, download and upload, take these limits.
        for (int i = 0; i < 2; ++i) {
            setMeterLimits(host.Bargraph1(i), max, min);
            if (m.ShowFloatingBars)
                setMeterLimits(host.floatingBargraph1(i), max, min);
        }
        setScaleLabels(host.lblDnName(), max, min);
        setScaleLabels(host.lblUpName(), max, min);
    }
    enableApply();
}

// The CSV box changes the size factor, so the estimate is worked out again.
void frmOptions::chkCSV_DB_Click() { Text4_Change(0); }

void frmOptions::Text4_Change(int Index)
{
    // Fields 1 to 3 are raised to 1 here; field 0 is not.
    if (Index >= 1 && vb::Val(Text4[std::size_t(Index)]->text()) < 1) {
        Text4[std::size_t(Index)]->setText("1");
        return; // the change of text has run this handler again
    }
    const double period = vb::Val(Text4[2]->text());
    const double hours = vb::Val(Text4[1]->text());
    const double days = vb::Val(Text4[0]->text());
    // The estimate is samples per hour × hours × days × factor / 1000, rounded. With a 1000 ms
    // period, 24 hours and 30 days: 3600 × 24 × 30 × 0.05 / 1000 = 129.6, shown as 130 Mbytes.
    // With CSV the factor 0.0405 gives 105.
    const double factor = chkCSV_DB->isChecked() ? 0.0405 : 0.05;
    // A period of 0 or no number leaves the last estimate shown.
    if (period > 0) {
        const double samplesPerHour = 3600000 / period;
        const double estimate = vb::RoundHalfEven(samplesPerHour * hours * days * factor / 1000);
        Label5[0]->setText(vb::NumText(estimate) + " Mbytes");
    }
    enableApply();
}

void frmOptions::Text4_LostFocus(int Index)
{
    QLineEdit *field = Text4[std::size_t(Index)];
    // A lone "." is left alone, as the start of a decimal being typed.
    if (field->text() == ".")
        return;
    // A bound replaces the text; the next bound reads the replacement. A text
    // that is no number is left as it is.
    auto bound = [field](auto outside, const QString &replacement) {
        const std::optional<double> n = vb::StrictNumber(field->text());
        if (n && outside(*n))
            field->setText(replacement);
    };
    // Days at least 1; hours 1 to 24; period 250 to 60000 ms; buffered samples 0 to
    // kMaxBufferedSamples.
    switch (Index) {
    case 0:
        bound([](double n) { return n < 1; }, "1");
        break;
    case 1:
        bound([](double n) { return n > 24; }, "24");
        bound([](double n) { return n < 1; }, "1");
        break;
    case 2:
        bound([](double n) { return n > 60000; }, "60000");
        bound([](double n) { return n < 250; }, "250");
        break;
    case 3:
        bound([](double n) { return n > Settings::kMaxBufferedSamples; },
              QString::number(Settings::kMaxBufferedSamples));
        bound([](double n) { return n < 0; }, "0");
        break;
    default:
        break;
    }
}

void frmOptions::spin(QScrollBar *bar, QLineEdit *field, double step)
{
    // The widget's upper arrow lowers its value, so the step's sign is turned over.
    const int position = -bar->value();
    // With field "5" and step 1, an upper-arrow value of -1 gives position 1 and the text "6".
    field->setText(vb::NumText(vb::Val(field->text()) + position * step));
    // The bar is put back to 0 with its signals blocked, so the reset does not run the Change
    // handler again.
    const QSignalBlocker quiet(bar);
    bar->setValue(0);
    enableApply();
}

void frmOptions::VScroll1_Change(int Index)
{
    if (VScroll1[std::size_t(Index)]->value() == 0)
        return;
    spin(VScroll1[std::size_t(Index)], Text4[std::size_t(Index)], 1);
    // An arrow click does not move focus, so the field's bounds are applied here at once.
    Text4_LostFocus(Index);
}

void frmOptions::VScroll2_Change(int Index)
{
    if (VScroll2[std::size_t(Index)]->value() == 0)
        return;
    spin(VScroll2[std::size_t(Index)], Text1[std::size_t(Index)], 1);
}

void frmOptions::VScroll3_Change(int Index)
{
    if (VScroll3[std::size_t(Index)]->value() == 0)
        return;
    spin(VScroll3[std::size_t(Index)], Text2[std::size_t(Index)], 1);
}

void frmOptions::Check2_Click(int Index)
{
    // Index 0 loads or unloads the floating bars and updates their menu captions and
    // m.ShowFloatingBars at once. Index 2 allows the systray value type only while systray values
    // are shown.
    if (Index == 0) {
        if (Check2[0]->isChecked()) {
            host.showFloating();
            host.setFloatingMenuCaptions("&Hide Floating Bars");
            m.ShowFloatingBars = true;
        } else {
            host.unloadFloating();
            host.setFloatingMenuCaptions("&Show Floating Bars");
            m.ShowFloatingBars = false;
        }
    } else if (Index == 2) {
        Option4[0]->setEnabled(Check2[2]->isChecked());
        Option4[1]->setEnabled(Check2[2]->isChecked());
    }
    enableApply();
}

void frmOptions::Check3_Click(int) { enableApply(); }
void frmOptions::Option4_Click(int) { enableApply(); }

void frmOptions::Slider1_Change()
{
    // The opacity is shown live only while the floating bars are shown.
    if (m.ShowFloatingBars)
        host.setFloatingOpacity(std::int16_t(Slider1->value()));
    enableApply();
}
