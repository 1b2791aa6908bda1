// Cost of one settings read and of a whole settings load on a hive of the
// size a user's settings key reaches (every setting, placements, and the other
// programs' keys that share the hive).
#include "common/FullRegistry.h"
#include "monitor/core/Module1.h"
#include "monitor/windows/main/LoadSettings.h"
#include "monitor/windows/main/frmMain.h"

#include "bench/support/BenchSupport.h"

#include <benchmark/benchmark.h>

namespace {

// Writes 42 settings under the program's key, then 40 other keys of 15 values each, so the hive
// holds 642 values in all and reads must find their key among many.
void fillRealisticHive()
{
    const QString key = SettingsKey();
    const char *values[][2] = {{"ShowFloatingBars", "True"},
                               {"ShowSystrayBars", "True"},
                               {"ShowSystrayValues", "False"},
                               {"EnablePing", "True"},
                               {"DisplayBytes", "False"},
                               {"ShowSystrayTypeValues", " 1"},
                               {"StartInSystray", "False"},
                               {"FloatingBarsOpacity", "150"},
                               {"WatchingIP", " 2"},
                               {"DownloadColor", "16711680"},
                               {"UploadColor", "65280"},
                               {"PingColor", "16711935"},
                               {"GraphColor", "16777215"},
                               {"PingDisplayGraph", "0"},
                               {"GraphSample", "1"},
                               {"BarSample", "1"},
                               {"AutomaticLimits", "True"},
                               {"MaxLimits", "100"},
                               {"MinLimits", "0"},
                               {"GraphDisplay", " 3"},
                               {"BarDisplay", " 3"},
                               {"UseCSV", "0"},
                               {"SamplesPerSecond", "2000"},
                               {"UpdateSamples", "500"},
                               {"PurgeAfter", "30"},
                               {"EstimateUsage", "24"},
                               {"PingHost", "192.0.2.1"},
                               {"PingmSeconds", "2000"},
                               {"PacketSize", "1000"},
                               {"PingSample", "10"},
                               {"PingTimeout", "500"},
                               {"PingDisplay", " 3"},
                               {"PingTranslate", "0"},
                               {"MainFormTop", "1200"},
                               {"MainFormLeft", "2400"},
                               {"FloatingFormTop", "300"},
                               {"FloatingFormLeft", "9000"},
                               {"FloatingFormHeight", "5000"},
                               {"OptionsFormTop", "800"},
                               {"OptionsFormLeft", "800"},
                               {"SaveGraphDisplay", " 3"},
                               {"SaveSamplesPerPage", " 500"}};
    for (const auto &v : values)
        WriteRegistry(HKEY_CURRENT_USER, key, v[0], v[1]);
    // Each value's text comes from value * app: app 3, value 4 gives "some text 12" under
    // Software\Vendor3\App\Settings.
    for (int app = 0; app < 40; ++app)
        for (int value = 0; value < 15; ++value)
            WriteRegistry(HKEY_CURRENT_USER, QString("Software\\Vendor%1\\App\\Settings").arg(app),
                          QString("Value%1").arg(value), QString("some text %1").arg(value * app));
}

void BM_ReadRegistry(benchmark::State &state)
{
    // The key is built once, outside the loop, so the timing covers ReadRegistry alone. The value
    // is one that fillRealisticHive wrote ("2000").
    const QString key = SettingsKey();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRegistry(HKEY_CURRENT_USER, key, "SamplesPerSecond", "2000"));
}
BENCHMARK(BM_ReadRegistry);

void BM_LoadSettings(benchmark::State &state)
{
    // The globals and the form are made before the loop, so their construction is not timed. Every
    // iteration loads the settings into the same form.
    Module1::Globals m;
    frmMain form(m);
    // The save arrays are shaped once, before timing: SaveArray 4 by 2, and two entries each for
    // the dates and the per-second values. LoadSettings then runs against arrays already of these
    // sizes.
    m.SaveArray.redim(4, 2, false);
    m.SaveDateArray.assign(2, {});
    m.SavePerSecondArray.assign(2, 0);
    for (auto _ : state)
        LoadSettings(form);
}
BENCHMARK(BM_LoadSettings);

// Registers the hive filler with benchsupport at static initialization. The bool exists only so
// that the call can be made at namespace scope.
const bool kFilled = benchsupport::addSetup(fillRealisticHive);

} // namespace
