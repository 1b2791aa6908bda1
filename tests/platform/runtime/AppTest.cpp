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
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// What may stand in the way of the instance lock: at the place where a lock
// file of the program's would be, or in its folder's place.
struct Obstacle {
    const char *name;
    std::function<bool(const QString &run)> put; // false: cannot be put here
    const char *report;                          // what the first start says of it, "" for nothing
};

bool makePipe(const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

// Removes whatever stands at a path, following no link.
void clear(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

mode_t typeAt(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

} // namespace

// One process of a program holds its instance lock; another start of it, and
// anyone asking, sees it running until it ends, whatever stands where a lock
// file would be or in the lock's folder: nothing there holds a start or a
// question, and nothing there is touched. What keeps the lock from its folder
// is said once.
TEST(App, InstanceLockHoldsWhateverStandsInItsWay)
{
    const QString program = testsupport::tempDir() + "/installed/Monitor";
    QDir().mkpath(testsupport::tempDir() + "/installed");
    ASSERT_TRUE(QFile::copy(APP_PROBE, program));
    QFile::setPermissions(program, QFile::permissions(APP_PROBE));
    const QString elsewhere = testsupport::tempDir() + "/elsewhere";
    QDir().mkpath(elsewhere);
    const Obstacle obstacles[] = {
        {"nothing", [](const QString &) { return true; }, ""},
        {"a folder where the lock file would be",
         [](const QString &run) { return QDir().mkpath(run + "/monitor.instance"); }, ""},
        {"a named pipe where the lock file would be",
         [](const QString &run) { return QDir().mkpath(run) && makePipe(run + "/monitor.instance"); }, ""},
        {"a folder open to everyone",
         [](const QString &run) {
             return QDir().mkpath(run) && ::chmod(QFile::encodeName(run).constData(), 0777) == 0;
         },
         ""},
        {"a file in the folder's place", [](const QString &run) { return !testsupport::writeFile(run, "x").isEmpty(); },
         "is a file"},
        {"a named pipe in the folder's place", [](const QString &run) { return makePipe(run); }, "is a named pipe"},
        {"a link in the folder's place", [&](const QString &run) { return QFile::link(elsewhere, run); }, "is a link"},
        {"a folder of another user's",
         [](const QString &run) {
             // Only the superuser can give a folder away.
             return QDir().mkpath(run) && ::chown(QFile::encodeName(run).constData(), 65534, 65534) == 0;
         },
         "belongs to another user"},
    };
    const QString run = testsupport::platformRoot() + "/run";
    for (const Obstacle &obstacle : obstacles) {
        SCOPED_TRACE(obstacle.name);
        clear(run);
        if (!obstacle.put(run))
            continue;
        const mode_t type = typeAt(run);
        EXPECT_FALSE(vb::App::InstanceRunning("Monitor"));

        QProcess first;
        EXPECT_TRUE(startProbe(first, program, {"instance"}).contains("PrevInstance=0\nRunning=1\nready\n"));
        EXPECT_TRUE(vb::App::InstanceRunning("Monitor"));
        EXPECT_TRUE(vb::App::InstanceRunning("monitor")) << "the lock's name has no letter case";
        EXPECT_FALSE(vb::App::InstanceRunning("Other"));
        QProcess second;
        EXPECT_TRUE(startProbe(second, program, {"instance"}).contains("PrevInstance=1\nRunning=1\nready\n"));
        for (QProcess *child : {&first, &second}) {
            child->write("go\n");
            ASSERT_TRUE(child->waitForFinished(20000));
        }
        EXPECT_FALSE(vb::App::InstanceRunning("Monitor"));

        const QString said = QString::fromLocal8Bit(first.readAllStandardError());
        const QString report = *obstacle.report ? run + ": " + obstacle.report +
                                                      "; a running program is marked on the platform root instead\n"
                                                : QString();
        EXPECT_EQ(said.toStdString(), report.toStdString());
        if (type != 0) {
            EXPECT_EQ(typeAt(run), type) << "what stood there was replaced";
        }
        if (typeAt(run) == S_IFDIR && QFileInfo(run).ownerId() == ::geteuid()) {
            EXPECT_EQ(QFile::permissions(run).toInt() & 0x0077, 0) << "the lock's folder is open to others";
        }
    }
}

// A program of an earlier version marks itself with a lock on a file of its
// own: it is seen running, by a start and by anyone asking.
TEST(App, AProgramOfAnEarlierVersionIsSeenRunning)
{
    const QString program = testsupport::tempDir() + "/installed/Monitor";
    QDir().mkpath(testsupport::tempDir() + "/installed");
    ASSERT_TRUE(QFile::copy(APP_PROBE, program));
    QFile::setPermissions(program, QFile::permissions(APP_PROBE));
    const QString run = testsupport::platformRoot() + "/run";
    QDir().mkpath(run);
    const int earlier =
        ::open(QFile::encodeName(run + "/monitor.instance").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(earlier, 0);
    ASSERT_EQ(::flock(earlier, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(vb::App::InstanceRunning("Monitor"));
    QProcess second;
    EXPECT_TRUE(startProbe(second, program, {"instance"}).contains("PrevInstance=1\nRunning=1\nready\n"));
    second.write("go\n");
    EXPECT_TRUE(second.waitForFinished(20000));
    ::close(earlier);
    EXPECT_FALSE(vb::App::InstanceRunning("Monitor"));
}

// A platform root that is no folder holds no one: a start runs as the first,
// says so once, and no one who asks is held.
TEST(App, InstanceLockOnARootThatIsNoFolderHoldsNoOne)
{
    const QString program = testsupport::tempDir() + "/installed/Monitor";
    QDir().mkpath(testsupport::tempDir() + "/installed");
    ASSERT_TRUE(QFile::copy(APP_PROBE, program));
    QFile::setPermissions(program, QFile::permissions(APP_PROBE));
    const QString root = testsupport::tempDir() + "/pipe-root";
    ASSERT_TRUE(makePipe(root));
    const QByteArray saved = qgetenv("VANTREL_ROOT");
    qputenv("VANTREL_ROOT", QFile::encodeName(root));

    QProcess first;
    EXPECT_TRUE(startProbe(first, program, {"instance"}).contains("PrevInstance=0\nRunning=0\nready\n"));
    EXPECT_FALSE(vb::App::InstanceRunning("Monitor"));
    first.write("go\n");
    EXPECT_TRUE(first.waitForFinished(20000));
    qputenv("VANTREL_ROOT", saved);
    EXPECT_EQ(QString::fromLocal8Bit(first.readAllStandardError()).toStdString(),
              (root + ": is a named pipe; a program's second start cannot be told from its first until it is put "
                      "right\n")
                  .toStdString());
    EXPECT_EQ(typeAt(root), S_IFIFO);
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
