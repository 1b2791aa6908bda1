// Apply: the whole settings key written from the window's controls, in its
// fixed order and text forms, then loaded back into force.
#include "monitor/windows/options/frmOptions.h"

#include "monitor/core/SettingsTable.h"
#include "monitor/windows/options/OptionsHost.h"
#include "monitor/windows/options/StartWithWindows.h"
#include "platform/runtime/Convert.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>
#include <limits>

namespace {

// The ping switches are stored as "1" or "0" through this, while the other switches go through
// vb::BoolText.
QString flag(const QCheckBox *box) { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

} // namespace

void frmOptions::recreateSampleBuffers(std::int32_t lastColumn)
{
    // lastColumn is the highest index, so there is one more column than that: 10 gives 11. The
    // date and per-second arrays are refilled with a null date and 0 for every column.
    const int columns = lastColumn + 1;
    m.SaveArray.redim(4, columns, false);
    m.SaveDateArray.assign(std::size_t(columns), QDateTime());
    m.SavePerSecondArray.assign(std::size_t(columns), 0.0f);
}

void frmOptions::cmdApply_Click()
{
    // Read from m.UpdateSamples, the count in force before this Apply, not from Text4[3]. It is
    // rounded half to even and kept within 1 and kMaxBufferedSamples, so 2.5 gives 2 and 0 gives
    // 1.
    const double bufferedBefore =
        std::clamp(vb::RoundHalfEven(vb::Val(m.UpdateSamples)), 1.0, double(Settings::kMaxBufferedSamples));

    // WatchingIP comes from m, where Combo1_Click stored the chosen index, not from a control.
    Settings::Write(Settings::WatchingIP, vb::SignedText(m.WatchingIP));
    const Settings::Value *colours[] = {&Settings::DownloadColor, &Settings::UploadColor, &Settings::PingColor,
                                        &Settings::GraphColor};
    // The swatches are stored in index order: 0 download, 1 upload, 2 ping, 3 graph background.
    for (int i = 0; i < 4; ++i)
        Settings::Write(*colours[i], vb::NumText(int(swatchColor_[std::size_t(i)])));
    Settings::Write(Settings::GraphSample, Text1[0]->text());
    Settings::Write(Settings::BarSample, Text1[1]->text());

    // The buffers are emptied for the sizes the new settings give them: what
    // they hold goes to the history first, so no measured sample is lost and
    // the count of buffered samples starts again at 0 with them.
    host.flushSamples();
    // The buffers are sized from the count read at the top, so they get bufferedBefore + 1
    // columns.
    recreateSampleBuffers(std::int32_t(bufferedBefore));

    Settings::Write(Settings::AutomaticLimits, vb::BoolText(Check1->isChecked()));
    Settings::Write(Settings::MaxLimits, Text2[0]->text());
    Settings::Write(Settings::MinLimits, Text2[1]->text());
    // Only the checked button of each group is written. With none checked, the stored mode stays
    // as it was.
    for (int i = 0; i < 4; ++i) {
        if (Option1[std::size_t(i)]->isChecked())
            Settings::Write(Settings::GraphDisplay, vb::SignedText(i));
        if (Option2[std::size_t(i)]->isChecked())
            Settings::Write(Settings::BarDisplay, vb::SignedText(i));
        if (Option3[std::size_t(i)]->isChecked())
            Settings::Write(Settings::PingDisplay, vb::SignedText(i));
    }

    // UseCSV is held as the number 1 or 0. When it is on, the host shows its current view before
    // the setting is stored.
    m.UseCSV = chkCSV_DB->isChecked() ? 1 : 0;
    if (m.UseCSV == 1)
        host.showCurrent();
    Settings::Write(Settings::UseCSV, vb::NumText(int(m.UseCSV)));

    Settings::Write(Settings::SamplesPerSecond, Text4[2]->text());
    // The text is clamped into 0..INT32_MAX so the whole-number conversion has a value in range.
    // value_or(0) covers a conversion that still fails.
    const double period = std::clamp(vb::Val(Text4[2]->text()), 0.0, double(std::numeric_limits<std::int32_t>::max()));
    host.setSamplingInterval(vb::ToLong(period).value_or(0));

    Settings::Write(Settings::UpdateSamples, Text4[3]->text());
    Settings::Write(Settings::PurgeAfter, Text4[0]->text());
    Settings::Write(Settings::EstimateUsage, Text4[1]->text());
    Settings::Write(Settings::PingHost, Text5->text());
    Settings::Write(Settings::PingmSeconds, Text6[0]->text());
    Settings::Write(Settings::PacketSize, Text6[1]->text());
    Settings::Write(Settings::PingSample, Text1[2]->text());
    Settings::Write(Settings::PingTimeout, Text6[2]->text());
    Settings::Write(Settings::PingDisplayGraph, flag(Check3[0]));
    Settings::Write(Settings::PingTranslate, flag(Check3[1]));
    Settings::Write(Settings::FloatingBarsOpacity, vb::NumText(Slider1->value()));
    const Settings::Value *switches[] = {&Settings::ShowFloatingBars, &Settings::ShowSystrayBars,
                                         &Settings::ShowSystrayValues, &Settings::StartInSystray};
    // Check2[0..3] map to these four keys in order. Check2[4] goes to StartWithWindows instead of
    // the key, Check2[5] is ping and Check2[6] is bytes display.
    for (int i = 0; i < 4; ++i)
        Settings::Write(*switches[i], vb::BoolText(Check2[std::size_t(i)]->isChecked()));
    StartWithWindows::Set(Check2[4]->isChecked());

    m.EnablePing = Check2[5]->isChecked();
    host.setPingFrameCaption(m.EnablePing ? "Ping" : "Ping Disabled");
    Settings::Write(Settings::EnablePing, vb::BoolText(m.EnablePing));
    // The first systray button stores 0; any other state stores 1.
    Settings::Write(Settings::ShowSystrayTypeValues, vb::SignedText(Option4[0]->isChecked() ? 0 : 1));
    Settings::Write(Settings::DisplayBytes, vb::BoolText(Check2[6]->isChecked()));

    // Apply stays off until the next edit calls enableApply. LoadSettings runs last so every key
    // written above is read back into force.
    cmdApply->setEnabled(false);
    host.LoadSettings();
}
