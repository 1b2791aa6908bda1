// The real monitor installed, run and removed by the setup, in this test's platform root.
#include "common/FullRegistry.h"
#include "common/Maker.h"
#include "platform/files/InstanceLock.h"
#include "platform/files/Paths.h"
#include "platform/files/PendingMoves.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Runtime.h"
#include "platform/shell/ShellLauncherStandIn.h"
#include "setup/KnownFolders.h"
#include "setup/frmWizard.h"
#include "setup/modMyWizard.h"
#include "tests/setup/SetupTests.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSettings = "Software\\Kelmora\\Vantrel\\Settings";

using setuptests::host;

using setuptests::keyExists;

// The file a running process runs, as the system names it (a file that is no
// longer under its name ends in " (deleted)").
QString runningFile(const QProcess &process)
{
    char buffer[4096];
    const QByteArray link = "/proc/" + QByteArray::number(process.processId()) + "/exe";
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, qsizetype(n))) : QString();
}

bool isNamedPipe(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// A copy of a built program in a folder of the test's own.
QString copyProgram(const QString &built, const QString &copy)
{
    QDir().mkpath(QFileInfo(copy).absolutePath());
    QFile::remove(copy);
    QFile::copy(built, copy);
    QFile::setPermissions(copy, QFile::permissions(built) | QFile::WriteOwner);
    return copy;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        pkg = testsupport::tempDir() + "/pkg";
        const QString setupProgram = testsupport::writeFile(pkg + "/setup", "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(setupProgram, QFile::permissions(setupProgram) | QFile::ExeOwner);
        stagePayload(QByteArray());
        ShellLauncher::setInstance(std::make_shared<RecordingShellLauncher>());
        WriteRegistry(HKEY_CURRENT_USER, Maker::Key(), "Feedback", "http://127.0.0.1:9/Uninstall.asp");
        // The installed monitor's update check stays on this machine too.
        for (const char *page : {"VersionCheck", "Download", "HomePage"})
            WriteRegistry(HKEY_CURRENT_USER, Maker::Key(), page, "http://127.0.0.1:9/");
    }
    void TearDown() override
    {
        for (QProcess *process : {&monitor, &second}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
        ShellLauncher::setInstance(nullptr);
        vb::App::setHostExecutable(QString());
        vb::setCommandLine(QString());
    }

    // The package as the build stages it: the monitor, its help page and the description.
    void stagePayload(const QByteArray &monitorTail)
    {
        QFile::remove(pkg + "/Vantrel");
        ASSERT_TRUE(QFile::copy(VANTREL_EXE, pkg + "/Vantrel"));
        QFile::setPermissions(pkg + "/Vantrel", QFile::permissions(VANTREL_EXE) | QFile::WriteOwner);
        if (!monitorTail.isEmpty()) {
            QFile file(pkg + "/Vantrel");
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write(monitorTail);
        }
        testsupport::writeFile(pkg + "/Vantrel-Help.htm", "<p>help</p>");
        testsupport::writeFile(
            pkg + "/Setup.dat",
            "PRODUCT NAME = Vantrel\r\nEXE NAME = Vantrel.exe\r\nHELP FILE NAME = Vantrel-Help.htm\r\n"
            "APPLICATION VERSION = 1.0\r\nPRODUCT DESCRIPTION = Bandwidth monitor\r\n"
            "UNINSTALL CLOSE INSTRUCTIONS = Vantrel will now be asked to close.\r\n"
            "DEFAULT INSTALL DIRECTORY = {progfiles}\\Vantrel\r\n"
            "<FILE LIST>\r\nLOCAL = Vantrel.exe = True\r\nLOCAL = Vantrel-Help.htm = True\r\n"
            "<END FILE LIST>\r\n");
    }

    std::unique_ptr<setup::frmWizard> load(const QString &program, const QString &command)
    {
        globals = setup::modMyWizard::Globals();
        vb::App::setHostExecutable(program);
        vb::setCommandLine(command);
        auto form = std::make_unique<setup::frmWizard>(globals);
        form->Form_Load();
        return form;
    }

    // Welcome, agreement with Auto-Installation, then Finish with a desktop icon.
    std::unique_ptr<setup::frmWizard> install()
    {
        auto form = load(pkg + "/setup", QString());
        form->cmdNext_Click();
        form->Check1->setChecked(true);
        form->cmdNext_Click();
        return form;
    }

    void finish(setup::frmWizard &form)
    {
        form.Check2[0]->setChecked(false);
        form.Check2[1]->setChecked(false);
        form.Check2[2]->setChecked(true);
        form.cmdNext_Click();
        EXPECT_TRUE(form.Ended());
    }

    // Starts what a desktop entry's Exec line names.
    void startEntry(QProcess &process, const QString &entryHost)
    {
        QString exec;
        for (const QString &line : QString::fromUtf8(testsupport::readFile(entryHost)).split('\n'))
            if (line.startsWith("Exec="))
                exec = line.mid(5);
        const QStringList command = QProcess::splitCommand(exec);
        ASSERT_FALSE(command.isEmpty()) << entryHost.toStdString();
        ASSERT_EQ(command[0], host("C:\\Program Files\\Vantrel\\Vantrel.exe"));
        process.setProgram(command[0]);
        process.setArguments(command.mid(1));
        // No update check at the monitor's start.
        WriteRegistry(HKEY_CURRENT_USER, "Software\\Kelmora\\Vantrel\\Settings", "AutoUpdate", "0");
        process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        process.start();
        ASSERT_TRUE(process.waitForStarted());
        // The running monitor paints its tray icon into its program folder.
        const QString icon = host("C:\\Program Files\\Vantrel") + "/Temp.ico";
        QFile::remove(icon);
        ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo::exists(icon); }, 20000));
    }

    QString programs() const { return setup::SPECIAL_FOLDERS::GetSpecialFolder(CSIDL_PROGRAMS); }
    QString desktop() const { return setup::SPECIAL_FOLDERS::GetSpecialFolder(CSIDL_DESKTOP); }

    // The installed uninstaller and its description, copied to the temp
    // folder as the one in the installation folder copies itself; the copy's
    // host path.
    QString stageUninstaller()
    {
        const QString temp = host("C:\\Windows\\Temp");
        QDir().mkpath(temp);
        QFile::remove(temp + "/Setup");
        QFile::remove(temp + "/Setup.dat");
        EXPECT_TRUE(QFile::copy(host("C:\\Program Files\\Vantrel\\Setup.exe"), temp + "/Setup"));
        EXPECT_TRUE(QFile::copy(host("C:\\Program Files\\Vantrel\\Setup.dat"), temp + "/Setup.dat"));
        return temp + "/Setup";
    }

    // The installed uninstaller, started from the temp folder with no monitor
    // running: welcome, no feedback, removal, Finish.
    void uninstall()
    {
        auto uninstaller = load(stageUninstaller(), "/Uninstall");
        ASSERT_FALSE(uninstaller->Ended());
        uninstaller->cmdNext_Click();
        testsupport::messageBoxes().setNextAnswer(vb::vbYes); // no feedback
        uninstaller->cmdNext_Click();
        ASSERT_EQ(uninstaller->CurrentStep, 4);
        uninstaller->cmdNext_Click();
        EXPECT_TRUE(uninstaller->Ended());
    }

    // What the setup read from its description; each load starts it anew.
    setup::modMyWizard::Globals globals;
    QString pkg;
    QProcess monitor;
    QProcess second;
};

} // namespace

TEST_F(EndToEnd, InstallRunAndUninstallTheMonitor)
{
    auto installer = install();
    ASSERT_EQ(installer->Label1[0]->text(), "The installation of Vantrel is complete.");
    finish(*installer);
    installer.reset();

    const QString menuEntry = host(programs() + "\\Vantrel\\Vantrel.lnk");
    const QString desktopEntry = host(desktop() + "\\Vantrel.lnk");
    ASSERT_TRUE(QFileInfo::exists(menuEntry));
    ASSERT_TRUE(QFileInfo::exists(desktopEntry));
    startEntry(monitor, menuEntry);
    EXPECT_FALSE(monitor.waitForFinished(0)) << "it has ended";

    // The uninstall entry starts the installed setup, which moves to the temp folder first.
    const QString uninstallString =
        ReadRegistry(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantrel_is1",
                     "UninstallString", "");
    ASSERT_EQ(uninstallString, "\"C:\\Program Files\\Vantrel\\Setup.exe\" /Uninstall");
    auto relocating = load(host("C:\\Program Files\\Vantrel\\Setup.exe"), "/Uninstall");
    EXPECT_TRUE(relocating->Ended());
    relocating.reset();
    const QString temp = host("C:\\Windows\\Temp");
    ASSERT_TRUE(QFileInfo::exists(temp + "/Setup"));

    testsupport::messageBoxes().clear();
    auto uninstaller = load(temp + "/Setup", "/Uninstall");
    ASSERT_FALSE(uninstaller->Ended());
    uninstaller->cmdNext_Click();
    ASSERT_EQ(testsupport::messageBoxes().shown().size(), 1);
    EXPECT_EQ(testsupport::messageBoxes().shown()[0].prompt, "Vantrel will now be asked to close.");
    // The monitor sees the close request and ends on its own.
    ASSERT_TRUE(monitor.waitForFinished(20000));
    EXPECT_EQ(monitor.exitCode(), 0);

    testsupport::messageBoxes().setNextAnswer(vb::vbYes); // no feedback given
    uninstaller->cmdNext_Click();
    EXPECT_EQ(uninstaller->CurrentStep, 4);
    uninstaller->cmdNext_Click();
    EXPECT_TRUE(uninstaller->Ended());

    EXPECT_FALSE(QFileInfo::exists(host("C:\\Program Files\\Vantrel")));
    EXPECT_FALSE(QFileInfo::exists(host(programs() + "\\Vantrel")));
    EXPECT_FALSE(QFileInfo::exists(desktopEntry));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Kelmora\\Vantrel"));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Kelmora\\Vantrel"));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantrel_is1"));
}

// The files of this test's folder that lie outside the user's home, the XDG
// folders and the platform root (which holds drive C: and the installation).
QStringList filesOutsideThePlaces()
{
    const QString base = testsupport::tempDir();
    QStringList files;
    QDirIterator it(base, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next().mid(base.size() + 1);
        const QString top = path.section('/', 0, 0);
        if (!QStringList{"root", "home", "data", "config", "cache", "runtime"}.contains(top))
            files << path;
    }
    files.sort();
    return files;
}

// With no desktop folder (no ~/Desktop, none named), the desktop icon that
// the finish page offers is not made anywhere, and the uninstallation removes
// none. The shortcut layer is never asked for a link outside the Start menu:
// the link built on the missing folder would be "\Vantrel.lnk", the host's
// /Vantrel.desktop.
TEST_F(EndToEnd, WithoutADesktopFolderNothingIsWrittenOutsideItsPlaces)
{
    qunsetenv("XDG_DESKTOP_DIR");
    ASSERT_TRUE(QDir(testsupport::tempDir() + "/home/Desktop").removeRecursively());
    ASSERT_EQ(desktop(), "");
    const QString atTheRoot = host("\\Vantrel.lnk");
    const bool wasAtTheRoot = QFileInfo::exists(atTheRoot);
    const QStringList outside = filesOutsideThePlaces();
    const QString menu = host(programs());

    setuptests::SavedLinks links;
    auto installer = install();
    finish(*installer);
    installer.reset();
    EXPECT_EQ(links.paths.size(), 2) << links.paths.join(", ").toStdString();
    for (const QString &link : links.paths)
        EXPECT_TRUE(host(link).startsWith(menu + "/Vantrel/")) << link.toStdString();
    EXPECT_TRUE(QFileInfo::exists(host(programs() + "\\Vantrel\\Vantrel.lnk")));

    uninstall();
    EXPECT_FALSE(QFileInfo::exists(host("C:\\Program Files\\Vantrel")));
    EXPECT_FALSE(QFileInfo::exists(host(programs() + "\\Vantrel")));
    EXPECT_EQ(links.paths.size(), 2);
    // The package's own files went into the installation; nothing new appeared beside them.
    for (const QString &file : filesOutsideThePlaces())
        EXPECT_TRUE(outside.contains(file)) << file.toStdString();
    EXPECT_EQ(QFileInfo::exists(atTheRoot), wasAtTheRoot);
    EXPECT_FALSE(QFileInfo::exists(testsupport::tempDir() + "/home/Desktop")) << "a desktop folder was made";
}

// The desktop folder that the user's user-dirs.dirs names (here not ~/Desktop)
// gets the desktop icon, and the uninstallation removes it from there.
TEST_F(EndToEnd, TheDesktopIconGoesToTheDesktopTheUserDirsName)
{
    const QString home = testsupport::tempDir() + "/home";
    ASSERT_TRUE(QDir().mkpath(home + "/Bureau"));
    testsupport::writeFile(testsupport::tempDir() + "/config/user-dirs.dirs",
                           "XDG_DOWNLOAD_DIR=\"$HOME/\"\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");

    auto installer = install();
    finish(*installer);
    installer.reset();
    const QString entry = home + "/Bureau/Vantrel.desktop";
    ASSERT_TRUE(QFileInfo::exists(entry));
    EXPECT_TRUE(QFileInfo(entry).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(home + "/Desktop/Vantrel.desktop"));

    uninstall();
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_TRUE(QFileInfo(home + "/Bureau").isDir());
}

TEST_F(EndToEnd, InstallingOverTheRunningMonitorReplacesItAtTheNextStart)
{
    auto installer = install();
    finish(*installer);
    installer.reset();
    startEntry(monitor, host(programs() + "\\Vantrel\\Vantrel.lnk"));

    stagePayload("\n-- a newer build --\n");
    const QByteArray newer = testsupport::readFile(pkg + "/Vantrel");
    auto again = install();
    EXPECT_EQ(again->Label1[0]->text(), "You must restart your computer to complete the installation.");
    finish(*again);
    again.reset();
    const QString installed = host("C:\\Program Files\\Vantrel\\Vantrel.exe");
    EXPECT_NE(testsupport::readFile(installed), newer);
    EXPECT_FALSE(monitor.waitForFinished(0)) << "it has ended";

    WriteRegistry(HKEY_CURRENT_USER, kSettings, "CloseNow", "True");
    ASSERT_TRUE(monitor.waitForFinished(20000));
    // The package's folder is gone by the next start.
    QDir(pkg).removeRecursively();

    // The next start of either program carries the replacement out.
    const QString temp = host("C:\\Windows\\Temp");
    testsupport::writeFile(temp + "/Setup.dat", testsupport::readFile(host("C:\\Program Files\\Vantrel\\Setup.dat")));
    QFile::copy(host("C:\\Program Files\\Vantrel\\Setup.exe"), temp + "/Setup");
    auto next = load(temp + "/Setup", "/Rename");
    EXPECT_EQ(testsupport::readFile(installed), newer);
    EXPECT_TRUE(QFileInfo(installed).isExecutable());
    WriteRegistry(HKEY_CURRENT_USER, kSettings, "CloseNow", "False");
    startEntry(second, host(programs() + "\\Vantrel\\Vantrel.lnk"));
    EXPECT_FALSE(second.waitForFinished(0)) << "it has ended";
}

TEST_F(EndToEnd, InstallingOverTheRunningMonitorRunsTheNewVersionFromItsFolderAtItsNextStart)
{
    auto installer = install();
    finish(*installer);
    installer.reset();
    const QString entry = host(programs() + "\\Vantrel\\Vantrel.lnk");
    startEntry(monitor, entry);

    stagePayload("\n-- a newer build --\n");
    const QByteArray newer = testsupport::readFile(pkg + "/Vantrel");
    auto again = install();
    finish(*again);
    again.reset();
    ASSERT_FALSE(winfile::PendingMoves().isEmpty()) << "the running monitor's file waits for the next start";
    WriteRegistry(HKEY_CURRENT_USER, kSettings, "CloseNow", "True");
    ASSERT_TRUE(monitor.waitForFinished(20000));
    WriteRegistry(HKEY_CURRENT_USER, kSettings, "CloseNow", "False");

    // Started from a terminal in the user's home, the monitor's start carries
    // out the replacement of its own file and runs the program now installed.
    const QString home = testsupport::tempDir() + "/home";
    const QString installed = host("C:\\Program Files\\Vantrel\\Vantrel.exe");
    second.setWorkingDirectory(home);
    startEntry(second, entry);
    EXPECT_TRUE(winfile::PendingMoves().isEmpty());
    EXPECT_EQ(testsupport::readFile(installed), newer);
    EXPECT_EQ(runningFile(second).toStdString(), installed.toStdString());
    for (const char *stray : {"Vantrel.mdb", "Vantrel.csv", "Temp.ico"})
        EXPECT_FALSE(QFileInfo::exists(home + '/' + stray)) << stray;

    // It holds the program's one instance lock: another start ends at once.
    QProcess third;
    third.setWorkingDirectory(home);
    third.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    third.start(installed, QStringList());
    ASSERT_TRUE(third.waitForFinished(20000));
    EXPECT_EQ(third.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_FALSE(second.waitForFinished(0)) << "it has ended";
}

// A folder or a named pipe where a lock file of the monitor's would be hides
// the running monitor neither from a second start nor from the uninstall,
// which waits for it to end before removing anything.
TEST_F(EndToEnd, NothingAtTheLockFilesPlaceHidesTheMonitorFromTheUninstall)
{
    for (const testsupport::StrayAtLockPlace &stray : testsupport::straysAtLockPlace()) {
        SCOPED_TRACE(stray.name);
        stagePayload(QByteArray());
        auto installer = install();
        finish(*installer);
        installer.reset();
        ASSERT_TRUE(stray.put());
        startEntry(monitor, host(programs() + "\\Vantrel\\Vantrel.lnk"));
        EXPECT_TRUE(vb::App::InstanceRunning("Vantrel")) << "the uninstall's question";

        second.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        second.start(host("C:\\Program Files\\Vantrel\\Vantrel.exe"), QStringList());
        EXPECT_TRUE(second.waitForFinished(20000) || second.state() == QProcess::NotRunning) << "a second monitor runs";
        EXPECT_EQ(second.exitCode(), 0);
        if (second.state() != QProcess::NotRunning) {
            second.kill();
            second.waitForFinished();
        }

        const QString staged = stageUninstaller();
        testsupport::messageBoxes().clear();
        auto uninstaller = load(staged, "/Uninstall");
        uninstaller->cmdNext_Click();
        testsupport::messageBoxes().setNextAnswer(vb::vbYes); // no feedback
        uninstaller->cmdNext_Click();
        EXPECT_EQ(uninstaller->CurrentStep, 4);
        uninstaller.reset();

        // It saw the close request before its settings were removed, ended
        // through its own exit and wrote nothing back.
        EXPECT_TRUE(monitor.state() == QProcess::NotRunning || monitor.waitForFinished(20000))
            << "the monitor was left running";
        EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(monitor.exitCode(), 0);
        EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Kelmora\\Vantrel"));
        EXPECT_FALSE(QFileInfo::exists(host("C:\\Program Files\\Vantrel")));
        if (monitor.state() != QProcess::NotRunning) {
            monitor.kill();
            monitor.waitForFinished();
        }
        EXPECT_TRUE(QFileInfo::exists(testsupport::lockPlace())) << "what stood there was removed";
        testsupport::clearLockPlace();
    }
}

// The setup's own start runs the same pass: a setup replaced by it is the new
// setup, in the same process and with the same arguments.
TEST(ProgramStart, ASetupReplacedAtItsStartRunsAsTheNewOne)
{
    const QString program = copyProgram(SETUP_EXE, testsupport::tempDir() + "/pkg/setup");
    // The newer setup tells how it was started.
    const QString newer = testsupport::writeFile(program + ".new", "#!/bin/sh\necho \"$$ $*\" > \"$0.ran\"\n");
    QFile::setPermissions(newer, QFile::permissions(newer) | QFile::ExeOwner);
    ASSERT_EQ(1, MoveFileExA(winpath::fromHost(newer).toLocal8Bit().constData(),
                             winpath::fromHost(program).toLocal8Bit().constData(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT));
    QProcess started;
    started.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    started.start(program, {"/Rename", "two words"});
    ASSERT_TRUE(started.waitForStarted());
    const qint64 pid = started.processId();
    ASSERT_TRUE(started.waitForFinished(20000));
    EXPECT_EQ(testsupport::readFile(program + ".ran").toStdString(), std::to_string(pid) + " /Rename two words\n");
    EXPECT_TRUE(winfile::PendingMoves().isEmpty());
}

// A named pipe at the list of moves, or at its lock, waits for a writer that
// never comes: both programs pass it by at once and leave it where it is.
TEST(ProgramStart, ANamedPipeAtThePendingMovesHoldsNeitherProgram)
{
    const QString folder = testsupport::tempDir() + "/prog";
    const QString setupProgram = copyProgram(SETUP_EXE, folder + "/setup");
    const QString monitorProgram = copyProgram(VANTREL_EXE, folder + "/Vantrel");
    WriteRegistry(HKEY_CURRENT_USER, kSettings, "AutoUpdate", "0");
    for (const char *page : {"VersionCheck", "Download", "HomePage"})
        WriteRegistry(HKEY_CURRENT_USER, Maker::Key(), page, "http://127.0.0.1:9/");
    const QString list = testsupport::platformRoot() + "/PendingFileRenameOperations";
    for (const QString &pipe : {list, list + ".lock"}) {
        SCOPED_TRACE(pipe.toStdString());
        QFile::remove(list);
        QFile::remove(list + ".lock");
        // A move waits in a list of its own when the pipe is at the lock.
        testsupport::writeFile(folder + "/help.htm", "old");
        const QString newer = testsupport::writeFile(folder + "/help.new", "new");
        if (pipe != list) {
            ASSERT_EQ(1, MoveFileExA(winpath::fromHost(newer).toLocal8Bit().constData(),
                                     winpath::fromHost(folder + "/help.htm").toLocal8Bit().constData(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT));
        }
        QFile::remove(pipe);
        ASSERT_EQ(0, ::mkfifo(QFile::encodeName(pipe).constData(), 0600));

        QProcess setupProcess;
        setupProcess.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        setupProcess.start(setupProgram, {"/Rename"});
        ASSERT_TRUE(setupProcess.waitForFinished(10000)) << "the setup is held at its start";
        EXPECT_EQ(setupProcess.exitCode(), 0);

        QProcess monitorProcess;
        monitorProcess.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        const QString icon = folder + "/Temp.ico";
        QFile::remove(icon);
        monitorProcess.start(monitorProgram, QStringList());
        ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo::exists(icon); }, 20000))
            << "the monitor is held at its start";
        monitorProcess.terminate();
        ASSERT_TRUE(monitorProcess.waitForFinished(15000));
        EXPECT_EQ(monitorProcess.exitCode(), 0);

        EXPECT_TRUE(isNamedPipe(pipe));
        EXPECT_EQ(testsupport::readFile(folder + "/help.htm"), "old") << "moved without the list's lock";
    }
}

namespace {

// Whether a process catches a signal rather than leaving it to its default action.
bool catches(qint64 pid, int signal)
{
    const QString status = QString::fromLatin1(testsupport::readFile("/proc/" + QString::number(pid) + "/status"));
    for (const QString &line : status.split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

} // namespace

// SIGTERM (log-off, shutdown, kill) ends the real setup as its Cancel would:
// the package's payload goes from the setup's folder, nothing else changes,
// and the process ends.
TEST_F(EndToEnd, SigtermEndsTheSetupAsCancelDoes)
{
    copyProgram(SETUP_EXE, pkg + "/setup");
    for (const bool uninstall : {false, true}) {
        SCOPED_TRACE(uninstall ? "uninstall" : "install");
        stagePayload(QByteArray());
        QProcess wizard;
        wizard.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        wizard.start(pkg + "/setup", uninstall ? QStringList{"/Uninstall"} : QStringList{});
        ASSERT_TRUE(wizard.waitForStarted());
        // Once it catches the signal, the signal waits for its event loop.
        const auto ready = [&] { return wizard.waitForFinished(0) || catches(wizard.processId(), SIGTERM); };
        const bool caught = testsupport::waitUntil(ready, 20000) && catches(wizard.processId(), SIGTERM);
        if (!caught)
            wizard.kill();
        ASSERT_TRUE(caught) << "a signal would end the setup without its Cancel";
        wizard.terminate();
        ASSERT_TRUE(wizard.waitForFinished(15000));
        EXPECT_EQ(wizard.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(wizard.exitCode(), 0);
        // The uninstaller's Cancel removes nothing.
        EXPECT_EQ(QFileInfo::exists(pkg + "/Vantrel"), uninstall);
        EXPECT_EQ(QFileInfo::exists(pkg + "/Vantrel-Help.htm"), uninstall);
        EXPECT_TRUE(QFileInfo::exists(pkg + "/Setup.dat"));
        EXPECT_TRUE(QFileInfo::exists(pkg + "/setup"));
        EXPECT_FALSE(QFileInfo::exists(host("C:\\Program Files\\Vantrel")));
    }
}

// Next, OK, Next, Yes within a second of the monitor's start: the monitor
// ends, through its own exit, before anything of it is removed.
TEST_F(EndToEnd, QuickUninstallEndsTheMonitorBeforeRemovingAnything)
{
    // The package's image of the monitor's icon goes with it.
    ASSERT_TRUE(QFile::copy(VANTREL_ICON_IMAGE, pkg + "/Vantrel.png"));
    testsupport::writeFile(pkg + "/Setup.dat", testsupport::readFile(pkg + "/Setup.dat")
                                                   .replace("<END FILE LIST>", "LOCAL = Vantrel.png = True\r\n"
                                                                               "<END FILE LIST>"));
    auto installer = install();
    finish(*installer);
    installer.reset();
    const QString image = host("C:\\Program Files\\Vantrel\\Vantrel.png");
    const QString menuEntry = host(programs() + "\\Vantrel\\Vantrel.lnk");
    for (const QString &entry : {menuEntry, host(desktop() + "\\Vantrel.lnk")})
        EXPECT_TRUE(QString::fromUtf8(testsupport::readFile(entry)).contains("\nIcon=" + image + "\n"))
            << entry.toStdString();
    EXPECT_FALSE(QImage(image).isNull());

    // The uninstaller is ready in the temp folder before the monitor starts.
    const QString staged = stageUninstaller();

    // The monitor deletes an old close request right after taking its instance lock.
    WriteRegistry(HKEY_CURRENT_USER, kSettings, "AutoUpdate", "0");
    WriteRegistry(HKEY_CURRENT_USER, kSettings, "CloseNow", "False");
    monitor.setProgram(host("C:\\Program Files\\Vantrel\\Vantrel.exe"));
    monitor.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    monitor.start();
    ASSERT_TRUE(monitor.waitForStarted());
    ASSERT_TRUE(testsupport::waitUntil(
        [] { return ReadRegistry(HKEY_CURRENT_USER, kSettings, "CloseNow", "gone") == "gone"; }, 20000));

    testsupport::messageBoxes().clear();
    auto uninstaller = load(staged, "/Uninstall");
    ASSERT_FALSE(uninstaller->Ended());
    uninstaller->cmdNext_Click();
    testsupport::messageBoxes().setNextAnswer(vb::vbYes); // no feedback
    uninstaller->cmdNext_Click();
    EXPECT_EQ(uninstaller->CurrentStep, 4);
    ASSERT_EQ(testsupport::messageBoxes().shown().size(), 2);
    EXPECT_EQ(testsupport::messageBoxes().shown()[1].title, "Kelmora Feedback");

    // It had ended by the time the removal began; its settings stay removed.
    if (monitor.state() != QProcess::NotRunning) {
        ASSERT_TRUE(monitor.waitForFinished(20000));
    }
    EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(monitor.exitCode(), 0);
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Kelmora\\Vantrel"));
    EXPECT_FALSE(QFileInfo::exists(host("C:\\Program Files\\Vantrel")));
    EXPECT_FALSE(QFileInfo::exists(menuEntry));
}

namespace {

// One moment of the real setup at which the session ends (SIGTERM): the box
// or caption the wizard shows then, and what must hold afterwards.
struct EndMoment {
    const char *name;
    QString command;
    QString stopAt;
    std::function<void()> prepare;
    std::function<void()> check;
};

const QString kUninstallEntry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantrel_is1";

// An installation as the installer leaves it.
void installed(const QString &folder)
{
    WriteRegistry(HKEY_LOCAL_MACHINE, "Software\\Kelmora\\Vantrel\\Settings", "InstallDirectory", folder);
    WriteRegistry(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString", "\"" + folder + "\\Setup.exe\" /Uninstall");
    WriteRegistry(HKEY_CURRENT_USER, kSettings, "AutoUpdate", "0");
    testsupport::writeFile(host("C:\\Program Files\\Vantrel\\Vantrel.exe"), "program");
}

// Nothing of the installation was removed, and no close request stays behind.
void nothingRemovedNorAsked()
{
    EXPECT_EQ(ReadRegistry(HKEY_CURRENT_USER, kSettings, "CloseNow", "<none>").toStdString(), "<none>");
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, kUninstallEntry));
    EXPECT_EQ(ReadRegistry(HKEY_CURRENT_USER, kSettings, "AutoUpdate", "<none>").toStdString(), "0");
}

} // namespace

// Whatever the setup shows when the session ends (a box, a wait for the
// feedback server or for the product to close), it ends there as Cancel
// does: no step goes on after its end, so an uninstallation leaves no close
// request behind and removes nothing more, and an installation records
// nothing more.
TEST_F(EndToEnd, NoStepGoesOnAfterTheSessionEnds)
{
    const QString probe = copyProgram(WIZARD_PROBE, pkg + "/setup");
    QTcpServer feedback; // takes the request and never answers
    ASSERT_TRUE(feedback.listen(QHostAddress::LocalHost));
    bool feedbackAsked = false;
    QObject::connect(&feedback, &QTcpServer::newConnection, [&] { feedbackAsked = true; });
    std::unique_ptr<winfile::InstanceLock> running;
    const EndMoment moments[] = {
        {"the close instructions", "/Uninstall", "Vantrel will now be asked to close.",
         [] { installed("C:\\Program Files\\Vantrel"); }, nothingRemovedNorAsked},
        {"the feedback question", "/Uninstall", "Please let us know why you are uninstalling",
         [] { installed("C:\\Program Files\\Vantrel"); }, nothingRemovedNorAsked},
        {"the feedback request", "/Uninstall", QString(),
         [&] {
             installed("C:\\Program Files\\Vantrel");
             WriteRegistry(HKEY_CURRENT_USER, Maker::Key(), "Feedback",
                           "http://127.0.0.1:" + QString::number(feedback.serverPort()) + "/Uninstall.asp");
         },
         nothingRemovedNorAsked},
        {"the wait for the product", "/Uninstall", "Waiting for Vantrel to close",
         [&] {
             installed("C:\\Program Files\\Vantrel");
             running = std::make_unique<winfile::InstanceLock>();
             ASSERT_EQ(running->take("Vantrel"), winfile::InstanceLock::Taken);
         },
         nothingRemovedNorAsked},
        {"the folder that is not removed", "/Uninstall", "The installation folder",
         [] { installed("Z:\\nowhere\\Vantrel"); }, nothingRemovedNorAsked},
        {"the shortcut's failure late in the installation", QString(), "Could not create Start Menu shorcut.",
         [] {
             // A file where the data folder would hold the Start menu.
             qputenv("XDG_DATA_HOME",
                     QFile::encodeName(testsupport::writeFile(testsupport::tempDir() + "/blocked", "")));
         },
         [] {
             EXPECT_EQ(ReadRegistry(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString", "<none>").toStdString(),
                       "<none>");
         }},
    };
    for (const EndMoment &moment : moments) {
        SCOPED_TRACE(moment.name);
        stagePayload(QByteArray());
        for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            DeleteRegistry(root, "Software\\Kelmora\\Vantrel\\Settings", QString());
        DeleteRegistry(HKEY_LOCAL_MACHINE, kUninstallEntry, QString());
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        feedbackAsked = false;
        moment.prepare();

        QProcess wizard;
        wizard.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        QStringList arguments;
        if (!moment.command.isEmpty())
            arguments << moment.command;
        if (moment.stopAt.isEmpty())
            arguments << "--reason=Too slow";
        else
            arguments << "--stop-at=" + moment.stopAt;
        wizard.start(probe, arguments);
        ASSERT_TRUE(wizard.waitForStarted());
        const auto there = [&] {
            return moment.stopAt.isEmpty() ? feedbackAsked : wizard.readAllStandardOutput().contains("at");
        };
        const bool reached =
            testsupport::waitUntil([&] { return there() || wizard.state() == QProcess::NotRunning; }, 20000) &&
            wizard.state() == QProcess::Running;
        qputenv("XDG_DATA_HOME", dataHome);
        if (!reached)
            wizard.kill();
        ASSERT_TRUE(reached) << "never came to that moment: " << wizard.readAllStandardError().toStdString();
        wizard.terminate();
        const bool ended = wizard.waitForFinished(15000);
        if (!ended)
            wizard.kill();
        ASSERT_TRUE(ended) << "the signal did not end the setup";
        EXPECT_EQ(wizard.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(wizard.exitCode(), 0);
        running.reset();
        moment.check();
    }
}

// A reinstall (a newer package's setup run over the installed product, as the
// update offer starts it) that ends while it copies the installation's own
// setup program, by a signal it handles (the session's end, Ctrl+C) or by a
// kill: the uninstall entry still names a whole setup program, the old one
// or the new one, and every installed file is whole; the product can be
// uninstalled through the wizard.
TEST_F(EndToEnd, AReinstallEndedWhileItCopiesTheSetupKeepsItsUninstaller)
{
    copyProgram(WIZARD_PROBE, pkg + "/setup");
    auto installer = install();
    finish(*installer);
    installer.reset();
    const QString folder = host("C:\\Program Files\\Vantrel");
    const QString installedSetup = folder + "/Setup";
    const QByteArray oldSetup = testsupport::readFile(installedSetup);
    ASSERT_EQ(oldSetup, testsupport::readFile(WIZARD_PROBE));
    const QByteArray monitorBytes = testsupport::readFile(VANTREL_EXE);
    const QByteArray description = testsupport::readFile(pkg + "/Setup.dat");

    const struct {
        const char *copying;
        int signal;
    } ends[] = {{"Setup.exe", SIGTERM}, {"Setup.exe", SIGINT}, {"Setup.exe", SIGKILL}, {"Setup.dat", SIGKILL}};
    for (const auto &[copying, signal] : ends) {
        SCOPED_TRACE(std::string(copying) + ", " + strsignal(signal));
        // The newer package: the same payload, another setup program.
        stagePayload(QByteArray());
        copyProgram(WIZARD_PROBE, pkg + "/setup");
        {
            QFile newer(pkg + "/setup");
            ASSERT_TRUE(newer.open(QIODevice::Append));
            newer.write("\nnewer setup " + QByteArray::number(signal) + "\n");
        }
        const QByteArray newSetup = testsupport::readFile(pkg + "/setup");

        QProcess reinstall;
        reinstall.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        reinstall.start(pkg + "/setup", {"--hold-in-copy=Copying file:  " + QString::fromLatin1(copying) + " to "});
        ASSERT_TRUE(reinstall.waitForStarted());
        const bool held = testsupport::waitUntil(
            [&] { return reinstall.state() != QProcess::Running || reinstall.readAllStandardOutput().contains("at"); },
            30000);
        if (!held || reinstall.state() != QProcess::Running) {
            reinstall.kill();
            reinstall.waitForFinished();
            FAIL() << "never came to that copy: " << reinstall.readAllStandardError().toStdString();
        }
        ::kill(pid_t(reinstall.processId()), signal);
        ASSERT_TRUE(reinstall.waitForFinished(15000));

        EXPECT_EQ(ReadRegistry(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString", "").toStdString(),
                  "\"C:\\Program Files\\Vantrel\\Setup.exe\" /Uninstall");
        const QByteArray setupNow = testsupport::readFile(installedSetup);
        EXPECT_TRUE(setupNow == oldSetup || setupNow == newSetup)
            << "the uninstaller is " << (QFileInfo::exists(installedSetup) ? "cut short" : "gone");
        EXPECT_TRUE(QFileInfo(installedSetup).permissions() & QFileDevice::ExeOwner);
        EXPECT_EQ(testsupport::readFile(folder + "/Setup.dat"), description);
        EXPECT_EQ(testsupport::readFile(folder + "/Vantrel"), monitorBytes);
        for (const QString &entry : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
            EXPECT_FALSE(entry.contains(".tmp")) << "a part of a copy stays: " << entry.toStdString();
    }

    // The entry's uninstaller removes the product through the wizard.
    auto relocating = load(installedSetup, "/Uninstall");
    EXPECT_TRUE(relocating->Ended());
    relocating.reset();
    uninstall();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, kUninstallEntry));
}
