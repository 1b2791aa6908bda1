#include "platform/runtime/App.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MsgBox.h"
#include "platform/runtime/Service.h"
#include "platform/runtime/VersionInfo.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <memory>
#include <sys/stat.h>

#include <gtest/gtest.h>

TEST(App, IdentityComesFromTheEmbeddedVersionInformation)
{
    EXPECT_EQ("Vantrel", vb::App::ProductName());
    EXPECT_EQ("Kelmora", vb::App::CompanyName());
    EXPECT_TRUE(vb::App::Path().startsWith("Z:\\"));
    const vb::VersionInfo fromFile = vb::VersionInfo::fromFile(QCoreApplication::applicationFilePath());
    EXPECT_EQ("Kelmora", fromFile.value("CompanyName"));
    EXPECT_EQ(vb::App::Major(), fromFile.number("Major"));
    const QString plain = testsupport::writeFile(testsupport::tempDir() + "/plain.bin", "no record here");
    EXPECT_TRUE(vb::VersionInfo::fromFile(plain).isEmpty());
}

// A program whose file was replaced under it (an update carried out while it
// ran) still lives in its folder under its name: never in the current folder,
// never nameless.
TEST(App, ProgramReplacedWhileItRunsKeepsItsFolderAndName)
{
    const QString folder = testsupport::tempDir() + "/installed";
    QDir().mkpath(folder);
    const QString program = folder + "/Monitor";
    ASSERT_TRUE(QFile::copy(APP_PROBE, program));
    QFile::setPermissions(program, QFile::permissions(APP_PROBE));
    QProcess child;
    child.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    child.setWorkingDirectory(testsupport::tempDir());
    child.start(program, QStringList());
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    while (!output.contains("ready\n") && child.waitForReadyRead(20000))
        output += child.readAllStandardOutput();
    ASSERT_TRUE(output.contains("ready\n")) << output.toStdString();

    const QString newer = testsupport::writeFile(folder + "/Monitor.new", "a newer build");
    ASSERT_EQ(0, std::rename(QFile::encodeName(newer).constData(), QFile::encodeName(program).constData()));
    child.write("go\n");
    ASSERT_TRUE(child.waitForFinished(20000));
    output += child.readAllStandardOutput();
    EXPECT_TRUE(output.contains(("Path=" + winpath::fromHost(folder) + "\n").toUtf8())) << output.toStdString();
    EXPECT_TRUE(output.contains("EXEName=Monitor\n")) << output.toStdString();
}

namespace {

// The probe program started from a copy named Monitor; returns what it said
// up to "ready".
QByteArray startProbe(QProcess &child, const QString &program, const QStringList &arguments)
{
    child.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    child.start(program, arguments);
    if (!child.waitForStarted())
        return {};
    QByteArray output;
    while (!output.contains("ready\n") && child.waitForReadyRead(20000))
        output += child.readAllStandardOutput();
    return output;
}

} // namespace

// One process of a program holds its instance lock; another start of it, and
// anyone asking, sees it running until it ends. A named pipe in the lock's
// place holds no one who asks (it would until a writer came).
TEST(App, InstanceLockIsSeenByOthersAndNoPipeHoldsTheStart)
{
    const QString program = testsupport::tempDir() + "/installed/Monitor";
    QDir().mkpath(testsupport::tempDir() + "/installed");
    ASSERT_TRUE(QFile::copy(APP_PROBE, program));
    QFile::setPermissions(program, QFile::permissions(APP_PROBE));
    EXPECT_FALSE(vb::App::InstanceRunning("Monitor"));

    QProcess first;
    ASSERT_TRUE(startProbe(first, program, {"instance"}).contains("PrevInstance=0\nready\n"));
    EXPECT_TRUE(vb::App::InstanceRunning("Monitor"));
    EXPECT_TRUE(vb::App::InstanceRunning("monitor")) << "the lock's name has no letter case";
    EXPECT_FALSE(vb::App::InstanceRunning("Other"));
    QProcess second;
    EXPECT_TRUE(startProbe(second, program, {"instance"}).contains("PrevInstance=1\nready\n"));
    for (QProcess *child : {&first, &second}) {
        child->write("go\n");
        ASSERT_TRUE(child->waitForFinished(20000));
    }
    EXPECT_FALSE(vb::App::InstanceRunning("Monitor"));

    const QString lock = testsupport::platformRoot() + "/run/monitor.instance";
    ASSERT_TRUE(QFile::remove(lock));
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(lock).constData(), 0600));
    EXPECT_FALSE(vb::App::InstanceRunning("Monitor"));
}

TEST(MsgBox, GoesThroughTheServiceWithTheApplicationTitle)
{
    testsupport::messageBoxes().setNextAnswer(vb::vbNo);
    EXPECT_EQ(vb::vbNo, vb::MsgBox("Sure?", vb::vbYesNo + vb::vbQuestion));
    EXPECT_EQ(vb::vbOK, vb::MsgBox("Done"));
    ASSERT_EQ(2, testsupport::messageBoxes().shown().size());
    EXPECT_EQ("Vantrel", testsupport::messageBoxes().shown()[0].title);
    EXPECT_EQ("Done", testsupport::messageBoxes().shown()[1].prompt);
}

// Without a window system to show a box in, the message goes to stderr and
// the answer is the one of a box closed unanswered: never Yes or Retry.
TEST(MsgBox, WithoutWindowsWritesToStderrAndAnswersAsDismissed)
{
    vb::MessageBoxService::setInstance(nullptr);
    const struct {
        int style;
        int answer;
    } cases[] = {
        {vb::vbOKOnly, vb::vbOK},          {vb::vbOKCancel, vb::vbCancel}, {vb::vbAbortRetryIgnore, vb::vbAbort},
        {vb::vbYesNoCancel, vb::vbCancel}, {vb::vbYesNo, vb::vbNo},        {vb::vbRetryCancel, vb::vbCancel}};
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        const int answer = vb::MsgBox("Disk full", c.style + vb::vbCritical, "Store");
        EXPECT_EQ(c.answer, answer) << c.style;
        EXPECT_EQ("Store: Disk full\n", testing::internal::GetCapturedStderr());
    }
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
}

// A program installs its own real boxes; a test's reset brings those back,
// and installing none brings back the stderr ones.
TEST(MsgBox, InstalledRealServiceSurvivesResets)
{
    struct Uninstall {
        ~Uninstall() { vb::MessageBoxService::setReal(nullptr); }
    } uninstall;
    auto installed = std::make_shared<vb::ScriptedMessageBoxes>();
    installed->setNextAnswer(vb::vbIgnore);
    vb::MessageBoxService::setReal([installed] { return installed; });
    vb::resetServices();
    EXPECT_EQ(vb::vbIgnore, vb::MsgBox("Again?", vb::vbAbortRetryIgnore));
    EXPECT_EQ(1, installed->shown().size());

    vb::MessageBoxService::setReal(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(vb::vbNo, vb::MsgBox("Again?", vb::vbYesNo));
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    EXPECT_EQ(1, installed->shown().size());
}
