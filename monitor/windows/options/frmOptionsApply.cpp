// Apply: the whole settings key written from the window's controls, in its
// fixed order and text forms, then loaded back into force.
#include "monitor/windows/options/frmOptions.h"

#include "common/FullRegistry.h"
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

QString flag(const QCheckBox *box) { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

} // namespace

void frmOptions::writeSetting(const QString &name, const QString &value)
{
    // A value that cannot be written stays as it was; the loader reads what is there.
    WriteRegistry(HKEY_CURRENT_USER, SettingsKey(), name, value);
}

void frmOptions::recreateSampleBuffers(std::int32_t lastColumn)
{
    const int columns = lastColumn + 1;
    m.SaveArray.redim(4, columns, false);
    m.SaveDateArray.assign(std::size_t(columns), QDateTime());
    m.SavePerSecondArray.assign(std::size_t(columns), 0.0f);
}

void frmOptions::cmdApply_Click()
{
    const double bufferedBefore =
        std::clamp(vb::RoundHalfEven(vb::Val(m.UpdateSamples)), 1.0, double(Module1::kMaxBufferedSamples));

    writeSetting("WatchingIP", vb::SignedText(m.WatchingIP));
    const char *colours[] = {"DownloadColor", "UploadColor", "PingColor", "GraphColor"};
    for (int i = 0; i < 4; ++i)
        writeSetting(colours[i], vb::NumText(int(swatchColor_[std::size_t(i)])));
    writeSetting("GraphSample", Text1[0]->text());
    writeSetting("BarSample", Text1[1]->text());

    // The buffers are emptied for the sizes the new settings give them: what
    // they hold goes to the history first, so no measured sample is lost and
    // the count of buffered samples starts again at 0 with them.
    host.flushSamples();
    recreateSampleBuffers(std::int32_t(bufferedBefore));

    writeSetting("AutomaticLimits", vb::BoolText(Check1->isChecked()));
    writeSetting("MaxLimits", Text2[0]->text());
    writeSetting("MinLimits", Text2[1]->text());
    for (int i = 0; i < 4; ++i) {
        if (Option1[std::size_t(i)]->isChecked())
            writeSetting("GraphDisplay", vb::SignedText(i));
        if (Option2[std::size_t(i)]->isChecked())
            writeSetting("BarDisplay", vb::SignedText(i));
        if (Option3[std::size_t(i)]->isChecked())
            writeSetting("PingDisplay", vb::SignedText(i));
    }

    m.UseCSV = chkCSV_DB->isChecked() ? 1 : 0;
    if (m.UseCSV == 1)
        host.showCurrent();
    writeSetting("UseCSV", vb::NumText(int(m.UseCSV)));

    writeSetting("SamplesPerSecond", Text4[2]->text());
    const double period = std::clamp(vb::Val(Text4[2]->text()), 0.0, double(std::numeric_limits<std::int32_t>::max()));
    host.setSamplingInterval(vb::ToLong(period).value_or(0));

    writeSetting("UpdateSamples", Text4[3]->text());
    writeSetting("PurgeAfter", Text4[0]->text());
    writeSetting("EstimateUsage", Text4[1]->text());
    writeSetting("PingHost", Text5->text());
    writeSetting("PingmSeconds", Text6[0]->text());
    writeSetting("PacketSize", Text6[1]->text());
    writeSetting("PingSample", Text1[2]->text());
    writeSetting("PingTimeout", Text6[2]->text());
    writeSetting("PingDisplayGraph", flag(Check3[0]));
    writeSetting("PingTranslate", flag(Check3[1]));
    writeSetting("FloatingBarsOpacity", vb::NumText(Slider1->value()));
    const char *switches[] = {"ShowFloatingBars", "ShowSystrayBars", "ShowSystrayValues", "StartInSystray"};
    for (int i = 0; i < 4; ++i)
        writeSetting(switches[i], vb::BoolText(Check2[std::size_t(i)]->isChecked()));
    StartWithWindows::Set(Check2[4]->isChecked());

    m.EnablePing = Check2[5]->isChecked();
    host.setPingFrameCaption(m.EnablePing ? "Ping" : "Ping Disabled");
    writeSetting("EnablePing", vb::BoolText(m.EnablePing));
    writeSetting("ShowSystrayTypeValues", vb::SignedText(Option4[0]->isChecked() ? 0 : 1));
    writeSetting("DisplayBytes", vb::BoolText(Check2[6]->isChecked()));

    cmdApply->setEnabled(false);
    host.LoadSettings();
}
