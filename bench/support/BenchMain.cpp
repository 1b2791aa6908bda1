/*
 * Supplies the benchmark program's entry point: main sets the offscreen platform unless the
 * environment names one, makes a temporary folder holding the platform root and the program
 * folder, creates the application, runs every registered setup in registration order, then hands
 * the command line to Google Benchmark.
 */
#include "bench/support/BenchSupport.h"

#include "platform/runtime/App.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace benchsupport {

namespace {
QString &folderPath()
{
    static QString path;
    return path;
}

// A function-local static, so that addSetup called from another file's static initialiser finds
// the list already built, whatever order the files are initialised in.
std::vector<std::function<void()>> &setups()
{
    static std::vector<std::function<void()>> list;
    return list;
}
} // namespace

QString folder() { return folderPath(); }

bool addSetup(std::function<void()> setup)
{
    setups().push_back(std::move(setup));
    return true;
}

} // namespace benchsupport

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The folder and everything made in it are removed when dir is destroyed at the end of main.
    QTemporaryDir dir(QDir::tempPath() + "/vantrel-bench-XXXXXX");
    benchsupport::folderPath() = dir.path();
    qputenv("VANTREL_ROOT", QFile::encodeName(dir.path() + "/root"));
    QApplication app(argc, argv);
    QDir().mkpath(dir.path() + "/prog");
    vb::App::setHostExecutable(dir.path() + "/prog/Vantrel");
    // Setups run only here, once the application and folders exist, and before any benchmark runs.
    for (const auto &setup : benchsupport::setups())
        setup();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
