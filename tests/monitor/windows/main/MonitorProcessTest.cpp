#include "common/FullRegistry.h"
#include "common/Maker.h"
#include "platform/files/Paths.h"
#include "platform/files/PendingMoves.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/App.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

const QString kSettings = "Software\\Kelmora\\Vantrel\\Settings";

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the process still runs; its state is brought up to date first.
bool stillRunning(QProcess &process) { return !process.waitForFinished(0) && process.state() == QProcess::Running; }

// Whether the process ends within the time given; one that does not is
// killed, so that the test goes on.
bool endsWithin(QProcess &process, int milliseconds)
{
    if (process.waitForFinished(milliseconds))
        return true;
    process.kill();
    process.waitForFinished();
    return false;
}

// The real monitor program, started in this test's platform root.
class MonitorProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program folder is a copy so that its debug log lands in this test's folder.
        folder = testsupport::tempDir() + "/prog";
        QDir().mkpath(folder);
        ASSERT_TRUE(QFile::copy(VANTREL_EXE, folder + "/Vantrel"));
        QFile::setPermissions(folder + "/Vantrel", QFile::permissions(VANTREL_EXE));
    }
    void start(QProcess &process)
    {
        // Nothing the monitor does may leave the machine: no update check,
        // and the maker's addresses on this machine should one run anyway.
        WriteRegistry(HKEY_CURRENT_USER, kSettings, "AutoUpdate", "0");
        for (const char *page : {"VersionCheck", "Download", "HomePage"})
            WriteRegistry(HKEY_CURRENT_USER, Maker::Key(), page, "http://127.0.0.1:9/");
        process.setProgram(folder + "/Vantrel");
        process.setArguments({"kldebug"});
        process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        process.start();
        ASSERT_TRUE(process.waitForStarted());
    }
    QString log() const { return QString::fromLatin1(readFile(folder + "/Vantrel.txt")); }
    // Samples written to the text store so far (one debug line per write).
    int textStoreWrites() const { return int(log().count("Save To Database - Date Formatting")); }

    QString folder;
};

} // namespace

TEST_F(MonitorProcess, SecondInstanceEndsAtOnceAndCloseNowEndsTheFirst)
{
    WriteRegistry(HKEY_CURRENT_USER, kSettings, "WatchingIP", "-1");
    // Every sample is written to the text store at once, which the debug log tells.
    WriteRegistry(HKEY_CURRENT_USER, kSettings, "UseCSV", "1");
    WriteRegistry(HKEY_CURRENT_USER, kSettings, "UpdateSamples", "1");
    QProcess first;
    start(first);
    // The stored -1 is replaced after the settings are loaded, before the
    // watched interface's speed is shown.
    ASSERT_TRUE(testsupport::waitUntil([&] { return log().contains("Connection Speed Done"); }, 20000))
        << log().toStdString();
    // The best-route interface's index, in the form with one leading blank.
    EXPECT_TRUE(
        QRegularExpression("^ [0-9]+$").match(ReadRegistry(HKEY_CURRENT_USER, kSettings, "WatchingIP", "")).hasMatch());

    const QByteArray hiveBefore = readFile(registry::hiveFile(HKEY_CURRENT_USER));
    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(0, second.exitCode());
    EXPECT_EQ(hiveBefore, readFile(registry::hiveFile(HKEY_CURRENT_USER)));
    EXPECT_TRUE(stillRunning(first));

    WriteRegistry(HKEY_CURRENT_USER, kSettings, "CloseNow", "False");
    // The close request is polled every 2000 ms, in step with the sampling: by
    // the third sample from now the word False has been read at least once.
    const int written = textStoreWrites();
    ASSERT_TRUE(testsupport::waitUntil([&] { return textStoreWrites() >= written + 3 || !stillRunning(first); }, 30000))
        << log().toStdString();
    EXPECT_TRUE(stillRunning(first));

    WriteRegistry(HKEY_CURRENT_USER, kSettings, "CloseNow", "True");
    ASSERT_TRUE(first.waitForFinished(15000));
    EXPECT_EQ(0, first.exitCode());
    EXPECT_NE("<none>", ReadRegistry(HKEY_CURRENT_USER, kSettings, "MainFormTop", "<none>"));
    EXPECT_NE("<none>", ReadRegistry(HKEY_CURRENT_USER, kSettings, "MainFormLeft", "<none>"));
}

// A folder or a named pipe where a lock file of the monitor's would be
// neither hides a running monitor from a second start and from the
// uninstall's question, nor holds either.
TEST_F(MonitorProcess, NothingAtTheLockFilesPlaceHidesTheRunningMonitor)
{
    for (const testsupport::StrayAtLockPlace &stray : testsupport::straysAtLockPlace()) {
        SCOPED_TRACE(stray.name);
        ASSERT_TRUE(stray.put());
        QFile::remove(folder + "/Vantrel.txt");
        QProcess first;
        start(first);
        ASSERT_TRUE(testsupport::waitUntil([&] { return log().contains("Settings Loaded"); }, 20000))
            << log().toStdString();
        EXPECT_TRUE(vb::App::InstanceRunning("Vantrel"));

        QProcess second;
        start(second);
        EXPECT_TRUE(second.waitForFinished(20000)) << "a second monitor runs";
        EXPECT_EQ(0, second.exitCode());
        EXPECT_TRUE(stillRunning(first));
        for (QProcess *monitor : {&first, &second}) {
            monitor->terminate();
            monitor->waitForFinished(15000);
        }
        EXPECT_FALSE(vb::App::InstanceRunning("Vantrel"));
        EXPECT_TRUE(QFileInfo::exists(testsupport::lockPlace())) << "what stood there was removed";
        testsupport::clearLockPlace();
    }
}

TEST_F(MonitorProcess, SigtermEndsThroughTheOrderlyExit)
{
    QProcess monitor;
    start(monitor);
    ASSERT_TRUE(testsupport::waitUntil([&] { return log().contains("Settings Loaded"); }, 20000));
    monitor.terminate();
    ASSERT_TRUE(monitor.waitForFinished(15000));
    EXPECT_EQ(QProcess::NormalExit, monitor.exitStatus());
    EXPECT_NE("<none>", ReadRegistry(HKEY_CURRENT_USER, kSettings, "MainFormTop", "<none>"));
}

TEST_F(MonitorProcess, SigtermWhileAStartUpQuestionIsOpenEndsThroughTheOrderlyExit)
{
    // A history file that is no database: the purge at start-up asks whether to use the text file.
    const QByteArray garbage(8192, 'x');
    testsupport::writeFile(folder + "/Vantrel.mdb", garbage);
    QProcess monitor;
    start(monitor);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return log().contains("Message Box Shown - Use CSV Instead of Access Database?"); }, 20000))
        << log().toStdString();
    monitor.terminate();
    ASSERT_TRUE(monitor.waitForFinished(15000)) << "the open question held the program";
    EXPECT_EQ(QProcess::NormalExit, monitor.exitStatus());
    EXPECT_EQ(0, monitor.exitCode());
    EXPECT_NE("<none>", ReadRegistry(HKEY_CURRENT_USER, kSettings, "MainFormTop", "<none>"));
    EXPECT_EQ("<none>", ReadRegistry(HKEY_CURRENT_USER, kSettings, "UseCSV", "<none>")) << "no answer was made up";
    EXPECT_EQ(garbage, readFile(folder + "/Vantrel.mdb"));
}

// The monitor's start is this system's restart: the moves an installation
// left waiting (for files that were in use) are carried out by it.
TEST_F(MonitorProcess, StartCarriesOutTheMovesWaitingForIt)
{
    const QString help = testsupport::writeFile(folder + "/Vantrel-Help.htm", "older help");
    const QString newer = testsupport::writeFile(folder + "/Vantrel-Help.new", "newer help");
    ASSERT_EQ(1, MoveFileExA(winpath::fromHost(newer).toLocal8Bit().constData(),
                             winpath::fromHost(help).toLocal8Bit().constData(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT));
    QProcess monitor;
    start(monitor);
    ASSERT_TRUE(testsupport::waitUntil([&] { return log().contains("Settings Loaded"); }, 20000))
        << log().toStdString();
    EXPECT_EQ(QByteArray("newer help"), readFile(help));
    EXPECT_FALSE(QFileInfo::exists(newer));
    EXPECT_TRUE(winfile::PendingMoves().isEmpty());
    monitor.terminate();
    ASSERT_TRUE(monitor.waitForFinished(15000));
}

// A close request while a message box is open ends the program through its
// orderly exit: the box goes as its neutral answer and the buffered samples
// are written. The box here is the ping's, raised by the first sample of the
// start-up and shown once the start-up is done.
TEST_F(MonitorProcess, CloseNowWhileABoxIsOpenEndsTheProgramWithTheSamplesSaved)
{
    WriteRegistry(HKEY_CURRENT_USER, kSettings, "UseCSV", "1");
    // The samples stay in the buffer until the exit writes them.
    WriteRegistry(HKEY_CURRENT_USER, kSettings, "UpdateSamples", "1000");
    // A ping host without an address: "Please Resolve the ping host".
    WriteRegistry(HKEY_CURRENT_USER, kSettings, "EnablePing", "True");
    WriteRegistry(HKEY_CURRENT_USER, kSettings, "PingHost", "nosuchhost");
    QProcess monitor;
    start(monitor);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return log().contains("Message Box Shown - Vantrel - Please Resolve the ping host"); }, 20000))
        << log().toStdString();
    ASSERT_TRUE(stillRunning(monitor));
    // The store holds no sample yet, at most its header line.
    ASSERT_LE(readFile(folder + "/Vantrel.csv").count('\n'), 1);

    WriteRegistry(HKEY_CURRENT_USER, kSettings, "CloseNow", "True");
    ASSERT_TRUE(endsWithin(monitor, 15000)) << "the open box held the program\n" << log().toStdString();
    EXPECT_EQ(QProcess::NormalExit, monitor.exitStatus());
    EXPECT_EQ(0, monitor.exitCode());
    EXPECT_NE("<none>", ReadRegistry(HKEY_CURRENT_USER, kSettings, "MainFormTop", "<none>"));
    // Nothing was written before the exit: the header and at least the two
    // samples of the start are its flush.
    EXPECT_GE(readFile(folder + "/Vantrel.csv").count('\n'), 3) << "the buffered samples were not written";
}

// At log-off nobody is left to answer a box: when the exit's last save fails
// then, no box is shown, the failure goes to the error output and the
// program ends.
TEST_F(MonitorProcess, AFailedLastSaveAtLogOffShowsNoBoxAndTheProgramEnds)
{
    WriteRegistry(HKEY_CURRENT_USER, kSettings, "UseCSV", "1");
    // The samples stay in the buffer until the exit writes them.
    WriteRegistry(HKEY_CURRENT_USER, kSettings, "UpdateSamples", "1000");
    QProcess monitor;
    start(monitor);
    ASSERT_TRUE(testsupport::waitUntil([&] { return log().contains("Database Cleanup Done"); }, 20000))
        << log().toStdString();
    // A folder where the text store's file was: the last save cannot write.
    QFile::remove(folder + "/Vantrel.csv");
    ASSERT_TRUE(QDir().mkpath(folder + "/Vantrel.csv"));

    monitor.terminate();
    ASSERT_TRUE(endsWithin(monitor, 15000)) << "a box held the program at log-off\n" << log().toStdString();
    EXPECT_EQ(QProcess::NormalExit, monitor.exitStatus());
    EXPECT_EQ(0, monitor.exitCode());
    EXPECT_FALSE(log().contains("Message Box Shown")) << log().toStdString();
    EXPECT_TRUE(monitor.readAllStandardError().contains("There was an error saving your data"));
}
