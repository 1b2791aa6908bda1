/*
 * Drives the setup wizard form end to end against a temporary package folder. The Package fixture
 * writes the payload files and a description, registers the host executable and a recording shell
 * launcher, and then load() and install() walk the pages by calling the form's click and timer
 * handlers directly. Tests check copied files, registry values, shortcuts (read as key=value
 * text), message boxes and progress. Uninstall extends Package by running a full installation in
 * SetUp. FeedbackServer answers the feedback request on a local port. RunningProgram and
 * AnsweringBoxes script a running product and the answers to message boxes.
 */
#include "common/FullRegistry.h"
#include "common/Maker.h"
#include "controls/xp_progressbar/Xp_ProgressBarSetup.h"
#include "platform/files/InstanceLock.h"
#include "platform/files/Paths.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Runtime.h"
#include "platform/shell/ShellLauncherStandIn.h"
#include "setup/Feedback.h"
#include "setup/FullRegistry.h"
#include "setup/KnownFolders.h"
#include "setup/UninstallLogs.h"
#include "setup/frmWizard.h"
#include "setup/modMyWizard.h"
#include "tests/setup/SetupTests.h"
#include "tests/support/PlantedLink.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

using setup::frmWizard;
namespace wiz = setup::modMyWizard;

namespace {

// The tests read this key under HKEY_CURRENT_USER (the ADD REGISTRY values, CloseNow) and under
// HKEY_LOCAL_MACHINE (InstallDirectory, UninstallInfo), whatever its name suggests.
const QString kSettingsLM = "Software\\Kelmora\\Vantrel\\Settings";
// Holds the UninstallString that points back at the installed Setup.exe with /Uninstall.
const QString kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantrel_is1";
// Each value here is named by a library's full Windows path and holds its use count, read with
// ReadRegistryNumber.
const QString kSharedDLLs = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

using setuptests::host;

// Shortcuts are written as key=value text lines. This returns the text after "key=" on the first
// line that starts with it, so a missing key and an empty value both give an empty string. Lines
// are split on '\n' only.
QString desktopEntryValue(const QString &hostPath, const QString &key)
{
    for (const QString &line : QString::fromUtf8(testsupport::readFile(hostPath)).split('\n'))
        if (line.startsWith(key + "="))
            return line.mid(key.size() + 1);
    return {};
}

// A setup package: the setup, its description and the payload in one folder.
class Package : public ::testing::Test {
protected:
    // Each test gets a fresh package. The setup program is a shell script that exits 0 and is
    // registered as the host executable, so it becomes the setup's own file and the installed
    // Setup.exe.
    void SetUp() override
    {
        globals = wiz::Globals();
        pkg = testsupport::tempDir() + "/pkg";
        const QString program = testsupport::writeFile(pkg + "/setup", "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
        vb::App::setHostExecutable(program);
        launcher = std::make_shared<RecordingShellLauncher>();
        ShellLauncher::setInstance(launcher);
        // The payload's executable is written without the .exe suffix that the file list uses; the
        // tests expect it installed under the listed .exe name.
        const QString monitor = testsupport::writeFile(pkg + "/Vantrel", "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(monitor, QFile::permissions(monitor) | QFile::ExeOwner);
        // Payload sizes feed the progress check: 17 bytes for each script, 11 for the help page,
        // 7, 7 and 4 for the rest. Guide.htm is never listed, so it is never copied or counted.
        testsupport::writeFile(pkg + "/Vantrel-Help.htm", "<p>help</p>");
        testsupport::writeFile(pkg + "/Guide.htm", "<p>guide</p>");
        testsupport::writeFile(pkg + "/Shared.dll", "library");
        testsupport::writeFile(pkg + "/ReadMe.txt", "read me");
        testsupport::writeFile(pkg + "/Tips.txt", "tips");
        // Nothing leaves the machine: a feedback request goes to a closed local port unless a test serves it.
        WriteRegistry(HKEY_CURRENT_USER, Maker::Key(), "Feedback", "http://127.0.0.1:9/Uninstall.asp");
    }
    // A description whose file list is the one line given: the setup ends
    // with one message, which names line 3 (and says why, when given).
    void expectLineRefused(const char *line, const char *why = nullptr)
    {
        // The form reads the description into globals, so they are emptied before each refused
        // description is loaded.
        globals = wiz::Globals();
        testsupport::messageBoxes().clear();
        // The given line is the third because it follows the PRODUCT NAME and <FILE LIST> lines.
        testsupport::writeFile(pkg + "/Setup.dat", QByteArray("PRODUCT NAME = Vantrel\r\n<FILE LIST>\r\n") + line +
                                                       "\r\n<END FILE LIST>\r\n");
        auto form = load();
        EXPECT_TRUE(form->Ended());
        ASSERT_EQ(testsupport::messageBoxes().shown().size(), 1);
        EXPECT_TRUE(testsupport::messageBoxes().shown()[0].prompt.contains("Line 3:")) << shown().toStdString();
        if (why) {
            EXPECT_TRUE(testsupport::messageBoxes().shown()[0].prompt.contains(why)) << shown().toStdString();
        }
        form->cmdCancel_Click();
    }
    void TearDown() override
    {
        // Clears the process-wide launcher, host executable and command line that SetUp and load()
        // set, so the next test starts without them.
        ShellLauncher::setInstance(nullptr);
        vb::App::setHostExecutable(QString());
        vb::setCommandLine(QString());
    }

    void writeSetupDat(const QByteArray &extra = {})
    {
        // Fields in an ADD REGISTRY line are separated by "|": root, key, name, value. The HKXX
        // line shows that an unknown root still lands under HKEY_CURRENT_USER and that a value
        // holding "=" is kept whole. In the file list, LOCAL goes to the install folder, LOCALHELP
        // to its Help folder, SYSTEM to System32, and START and START\sub to the product's
        // Start-menu folder. The extra lines go just before the file list.
        testsupport::writeFile(pkg + "/Setup.dat",
                               "PRODUCT NAME = Vantrel\r\n"
                               "EXE NAME = Vantrel.exe\r\n"
                               "HELP FILE NAME = Help\\Vantrel-Help.htm\r\n"
                               "HELP FILE DIRECTORY = \\Help\r\n"
                               "APPLICATION VERSION = 1.2.3\r\n"
                               "PRODUCT DESCRIPTION = Watches <b>your</b> bandwidth.\r\n"
                               "DEFAULT INSTALL DIRECTORY = {progfiles}\\Vantrel\r\n"
                               "ADD REGISTRY = HKCU|Software\\Kelmora\\Vantrel\\Settings|Colour|12\r\n"
                               "ADD REGISTRY = HKXX|Software\\Kelmora\\Vantrel\\Settings|Other|a=b\r\n" +
                                   extra +
                                   "<FILE LIST>\r\n"
                                   "LOCAL = Vantrel.exe = False\r\n"
                                   "LOCALHELP = Vantrel-Help.htm = True\r\n"
                                   "SYSTEM = Shared.dll\r\n"
                                   "START = ReadMe.txt\r\n"
                                   "START\\Extras = Tips.txt\r\n"
                                   "<END FILE LIST>\r\n");
    }

    std::unique_ptr<frmWizard> load(const QString &command = QString())
    {
        // The command line is set before the form is built, so Form_Load sees switches such as
        // /Uninstall or /Rename. A form returned here may already have Ended.
        vb::setCommandLine(command);
        auto form = std::make_unique<frmWizard>(globals);
        form->Form_Load();
        return form;
    }

    // Welcome, agreement and (with Auto-Installation) the copy.
    std::unique_ptr<frmWizard> install()
    {
        // The first Next leaves the welcome page. Check1 is the agreement box, and the second Next
        // starts the copy. The question about creating the folder takes the message box service's
        // default answer, and the tests show that this answer creates the folder.
        auto form = load();
        form->cmdNext_Click();
        form->Check1->setChecked(true);
        form->cmdNext_Click();
        return form;
    }

    // This is empty when the Start menu cannot be made;
    // WithoutAStartMenuFolderNothingIsMadeInItsPlace asserts it.
    QString programs() const { return setup::SPECIAL_FOLDERS::GetSpecialFolder(CSIDL_PROGRAMS); }
    QString desktop() const { return setup::SPECIAL_FOLDERS::GetSpecialFolder(CSIDL_DESKTOP); }
    // Joins every prompt shown so far with " | ", both for exact comparisons and for failure
    // messages.
    QString shown() const
    {
        QStringList prompts;
        for (const vb::MessageBoxRequest &box : testsupport::messageBoxes().shown())
            prompts << box.prompt;
        return prompts.join(" | ");
    }

    // What the setup read from its description; a test empties it where a
    // new setup starts.
    wiz::Globals globals;
    // Host path of the package folder, below the test's temporary folder.
    QString pkg;
    // Kept so the launch requests made on the finish page can be inspected afterwards.
    std::shared_ptr<RecordingShellLauncher> launcher;
};

} // namespace

TEST_F(Package, AutoInstallationPutsEveryFileInPlaceAndRecordsIt)
{
    writeSetupDat();
    auto form = install();
    ASSERT_FALSE(form->Ended());
    // The only box shown is the question about creating the folder; the default answer lets the
    // copy go on.
    EXPECT_EQ(shown(), "The Folder C:\\Program Files\\Vantrel does not exist. Would you like to create it?");
    // Step 4 is the finish page.
    EXPECT_EQ(form->CurrentStep, 4);
    const QString dir = "C:\\Program Files\\Vantrel";
    EXPECT_EQ(form->InstallDir, dir);
    EXPECT_EQ(testsupport::readFile(host(dir + "\\Vantrel.exe")), "#!/bin/sh\nexit 0\n");
    // The owner-execute bit given to the source in SetUp survives the copy.
    EXPECT_TRUE(QFileInfo(host(dir + "\\Vantrel.exe")).isExecutable());
    EXPECT_EQ(testsupport::readFile(host(dir + "\\Help\\Vantrel-Help.htm")), "<p>help</p>");
    EXPECT_EQ(testsupport::readFile(host("C:\\Windows\\System32\\Shared.dll")), "library");
    EXPECT_EQ(testsupport::readFile(host(programs() + "\\Vantrel\\ReadMe.txt")), "read me");
    EXPECT_EQ(testsupport::readFile(host(programs() + "\\Vantrel\\Extras\\Tips.txt")), "tips");
    // Setup.exe is the copy of the host executable registered in SetUp. Setup.dat is copied byte
    // for byte.
    EXPECT_TRUE(QFileInfo::exists(host(dir + "\\Setup.exe")));
    EXPECT_EQ(testsupport::readFile(host(dir + "\\Setup.dat")), testsupport::readFile(pkg + "/Setup.dat"));

    // Installed sources leave the package; the Start menu's stay, as do the setup's own two.
    EXPECT_FALSE(QFileInfo::exists(pkg + "/Vantrel"));
    EXPECT_FALSE(QFileInfo::exists(pkg + "/Vantrel-Help.htm"));
    EXPECT_FALSE(QFileInfo::exists(pkg + "/Shared.dll"));
    EXPECT_TRUE(QFileInfo::exists(pkg + "/ReadMe.txt"));
    EXPECT_TRUE(QFileInfo::exists(pkg + "/Tips.txt"));
    EXPECT_TRUE(QFileInfo::exists(pkg + "/setup"));

    EXPECT_EQ(form->Label3[10]->text(), "Total Progress 6 of 6");
    // The setup's own two files count in the total but not in what was copied.
    const double payload = 17 + 11 + 7 + 7 + 4;
    const double total = payload + QFileInfo(pkg + "/setup").size() + QFileInfo(pkg + "/Setup.dat").size();
    EXPECT_EQ(form->Xp_ProgressBar2->Value(), qRound(payload / total * 100));
    EXPECT_EQ(ReadRegistry(HKEY_CURRENT_USER, kSettingsLM, "Colour", ""), "12");
    // The HKXX line was written under HKEY_CURRENT_USER, the same as the HKCU line.
    EXPECT_EQ(ReadRegistry(HKEY_CURRENT_USER, kSettingsLM, "Other", ""), "a=b");
    // Uninstall reads this value back to find the folder it should empty.
    EXPECT_EQ(ReadRegistry(HKEY_LOCAL_MACHINE, kSettingsLM, "InstallDirectory", ""), dir);
    // The path is quoted so the space in Program Files stays in one argument.
    EXPECT_EQ(ReadRegistry(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", ""),
              "\"" + dir + "\\Setup.exe\" /Uninstall");
    // No count existed before this installation, so it starts at 1; the
    // SharedLibraryCountRisesOnEveryInstallation test covers an existing count.
    EXPECT_EQ(
        setup::FullRegistry::ReadRegistryNumber(HKEY_LOCAL_MACHINE, kSharedDLLs, "C:\\Windows\\System32\\Shared.dll"),
        1u);

    // The menu entry starts the installed program.
    const QString entry = host(programs() + "\\Vantrel\\Vantrel.lnk");
    // The shortcut's Exec holds the host path of the installed executable, and its Comment keeps
    // the description's markup unchanged.
    EXPECT_EQ(QProcess::splitCommand(desktopEntryValue(entry, "Exec")), QStringList{host(dir + "\\Vantrel.exe")});
    EXPECT_EQ(desktopEntryValue(entry, "Comment"), "Watches <b>your</b> bandwidth.");
    EXPECT_TRUE(QFileInfo::exists(host(programs() + "\\Vantrel\\Vantrel Help.lnk")));

    // Finish page, then its options.
    EXPECT_EQ(form->Label1[0]->text(), "The installation of Vantrel is complete.");
    EXPECT_EQ(form->Label1[1]->text(), "Thank you for your support,\r\nKelmora");
    EXPECT_EQ(form->Check2[0]->text(), "&Start Vantrel now.");
    EXPECT_EQ(form->Check2[1]->text(), "Show Vantrel &Help now.");
    // The help option is turned off and the start option stays on, so Finish should make exactly
    // one launch request.
    form->Check2[1]->setChecked(false);
    form->tmrStep_Timer();
    form->cmdNext_Click();
    EXPECT_TRUE(form->Ended());
    // The only request is the program start; the help page is not opened.
    ASSERT_EQ(launcher->requests.size(), 1);
    EXPECT_EQ(launcher->requests[0].program, host(dir + "\\Vantrel.exe"));
    // The desktop shortcut is made on Finish, not during the copy.
    EXPECT_EQ(QProcess::splitCommand(desktopEntryValue(host(desktop() + "\\Vantrel.lnk"), "Exec")),
              QStringList{host(dir + "\\Vantrel.exe")});
}

// A link put at a name the installation writes (an installed file, the
// setup's own two copies, a shortcut, the outer package's log) is never
// written through: what it names keeps its bytes and its mode. Each file the
// installation writes takes the link's place; a log is only rewritten where
// it is a file itself.
TEST_F(Package, LinksAtTheNamesTheInstallationWritesAreNeverWrittenThrough)
{
    using testsupport::PlantedLink;
    writeSetupDat();
    const QString dir = "C:\\Program Files\\Vantrel";
    const QString logs = "C:\\Program Files\\Vantrel Package";
    ASSERT_TRUE(WriteRegistry(HKEY_LOCAL_MACHINE, kSettingsLM, "UninstallInfo", logs));
    // One planted link per name the installation writes, with the state expected after Finish.
    struct Case {
        QString name; // a Windows path
        PlantedLink::Target target;
        QByteArray content; // what the name holds afterwards; empty: the link stays
    };
    const Case cases[] = {
        // Not forced: a file of the user's own at its name would be kept as newer.
        {dir + "\\Vantrel.exe", PlantedLink::Dangling, testsupport::readFile(pkg + "/Vantrel")},
        {dir + "\\Help\\Vantrel-Help.htm", PlantedLink::ToOwnFile, "<p>help</p>"},
        {"C:\\Windows\\System32\\Shared.dll", PlantedLink::ToOwnFile, "library"},
        {programs() + "\\Vantrel\\ReadMe.txt", PlantedLink::ToOwnFile, "read me"},
        {programs() + "\\Vantrel\\Extras\\Tips.txt", PlantedLink::Dangling, "tips"},
        // Deleted before it is copied; a link naming nothing is not a file to delete.
        {dir + "\\Setup.exe", PlantedLink::Dangling, testsupport::readFile(pkg + "/setup")},
        {dir + "\\Setup.dat", PlantedLink::ToOwnFile, testsupport::readFile(pkg + "/Setup.dat")},
        {programs() + "\\Vantrel\\Vantrel.lnk", PlantedLink::ToOwnFile, {}},
        {programs() + "\\Vantrel\\Vantrel Help.lnk", PlantedLink::Dangling, {}},
        {desktop() + "\\Vantrel.lnk", PlantedLink::ToOwnFile, {}},
        {logs + "\\unins000.dat", PlantedLink::ToOwnFile, {}},
    };
    std::vector<std::unique_ptr<PlantedLink>> links;
    for (const Case &c : cases) {
        // Each link is planted before install(), so the setup meets it when it first writes that
        // name.
        links.push_back(std::make_unique<PlantedLink>(host(c.name), c.target));
        ASSERT_TRUE(links.back()->planted()) << c.name.toStdString();
    }

    auto form = install();
    // On failure the message boxes are printed to show why the copy stopped.
    ASSERT_EQ(form->CurrentStep, 4) << shown().toStdString();
    form->tmrStep_Timer();
    form->cmdNext_Click(); // Finish, with the desktop icon
    EXPECT_TRUE(form->Ended());

    // links and cases share an index. untouched() checks the link's target for every name. Names
    // under the log folder must still be links, because a log is rewritten only where it is a
    // regular file. Every other name must now be a regular file.
    for (std::size_t i = 0; i < links.size(); ++i) {
        const Case &c = cases[i];
        const PlantedLink &link = *links[i];
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_TRUE(link.untouched());
        if (c.name.startsWith(logs)) {
            EXPECT_TRUE(link.stillThere());
            continue;
        }
        EXPECT_TRUE(link.replacedByAFile());
        // A shortcut's bytes are not fixed, so it only has to carry a non-empty Exec line.
        if (c.name.endsWith(".lnk")) {
            EXPECT_FALSE(desktopEntryValue(link.at(), "Exec").isEmpty());
        } else {
            EXPECT_EQ(testsupport::readFile(link.at()), c.content);
        }
    }
}

// Without a Start-menu folder (a file stands where the data folder would
// hold it) the Start menu's files and shortcuts are not made, and nothing is
// made in their place on a folder built from the missing one ("\Vantrel" is
// the host's /Vantrel). The rest of the installation, and the desktop icon, go on.
TEST_F(Package, WithoutAStartMenuFolderNothingIsMadeInItsPlace)
{
    writeSetupDat();
    // With XDG_DATA_HOME pointing at a regular file, no data folder can exist below it, so the
    // Start menu folder resolves to an empty path.
    qputenv("XDG_DATA_HOME", QFile::encodeName(testsupport::writeFile(testsupport::tempDir() + "/blocked", "file")));
    ASSERT_EQ(programs(), "");
    // Created before install() so it records any shortcut saved during the copy.
    setuptests::SavedLinks links;
    auto form = install();
    EXPECT_EQ(form->CurrentStep, 4);
    // One message for the folder and one for each of the two shortcuts (program and help). Neither
    // shortcut is saved anywhere else.
    EXPECT_EQ(shown().toStdString(),
              "The Folder C:\\Program Files\\Vantrel does not exist. Would you like to create it? | "
              "Could not create Start Menu folder. | Could not create Start Menu shorcut. | "
              "Could not create Start Menu shorcut.");
    EXPECT_TRUE(links.paths.isEmpty()) << links.paths.join(", ").toStdString();
    EXPECT_EQ(testsupport::readFile(host("C:\\Program Files\\Vantrel\\Vantrel.exe")), "#!/bin/sh\nexit 0\n");
    // The Start menu's files stay in the package, to be installed another time.
    EXPECT_EQ(testsupport::readFile(pkg + "/ReadMe.txt"), "read me");
    EXPECT_EQ(testsupport::readFile(pkg + "/Tips.txt"), "tips");

    form->cmdNext_Click();
    EXPECT_TRUE(form->Ended());
    // Finish saves the desktop shortcut, and it is the only link saved in the whole run.
    EXPECT_EQ(links.paths.join(", ").toStdString(), (desktop() + "\\Vantrel.lnk").toStdString());
    EXPECT_TRUE(QFileInfo::exists(host(desktop() + "\\Vantrel.lnk")));
}

TEST_F(Package, SharedLibraryCountRisesOnEveryInstallation)
{
    writeSetupDat();
    // A count of 2 from earlier installations is written before this installation runs.
    ASSERT_TRUE(setup::FullRegistry::WriteRegistry(HKEY_LOCAL_MACHINE, kSharedDLLs, "C:\\Windows\\System32\\Shared.dll",
                                                   "2", true));
    // The same file is there already: it is not copied, and still counted.
    testsupport::writeFile(host("C:\\Windows\\System32\\Shared.dll"), "library");
    auto form = install();
    // Worked example: the count of 2 becomes 3 even though the identical library was already in
    // place.
    EXPECT_EQ(
        setup::FullRegistry::ReadRegistryNumber(HKEY_LOCAL_MACHINE, kSharedDLLs, "C:\\Windows\\System32\\Shared.dll"),
        3u);
}

TEST_F(Package, FolderChecks)
{
    writeSetupDat();
    auto form = load();
    // Jumps straight to the folder page, skipping the welcome and agreement pages.
    form->CurrentStep = 2;
    struct Case {
        const char *folder;
        const char *message;
    };
    // Each bad folder keeps the form on step 2 and shows exactly one box. The cases are no drive
    // letter, a drive that is not usable, a bare drive root, a path that climbs out with "..", and
    // a wildcard.
    const Case cases[] = {
        {"Program Files\\X", "Please specify a drive for this software to be installed on."},
        {"Z:\\tmp\\Vantrel", "The folder Z:\\tmp\\Vantrel cannot be used."},
        {"C:\\", "Please specify a drive"}, // no trailing "\" leaves "C:"
        {"C:\\Program Files\\..\\..\\x", "cannot be used"},
        {"C:\\Program Files\\*", "cannot be used"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        testsupport::messageBoxes().clear();
        form->txtInstallDirectory->setText(c.folder);
        form->cmdNext_Click();
        EXPECT_EQ(form->CurrentStep, 2);
        ASSERT_EQ(testsupport::messageBoxes().shown().size(), 1);
        EXPECT_TRUE(testsupport::messageBoxes().shown()[0].prompt.contains(c.message)) << shown().toStdString();
    }

    // Declining to create the folder keeps the page.
    testsupport::messageBoxes().clear();
    // The answer No to the create question keeps page 2 and creates nothing; the payload stays in
    // the package.
    testsupport::messageBoxes().setNextAnswer(vb::vbNo);
    form->txtInstallDirectory->setText("C:\\Apps\\Vantrel\\");
    form->cmdNext_Click();
    EXPECT_EQ(form->CurrentStep, 2);
    // The trailing backslash typed into the box is gone in the prompt.
    EXPECT_EQ(shown(), "The Folder C:\\Apps\\Vantrel does not exist. Would you like to create it?");
    EXPECT_EQ(testsupport::messageBoxes().shown()[0].title, "Create Directory");
    EXPECT_FALSE(QFileInfo::exists(host("C:\\Apps\\Vantrel")));
    EXPECT_TRUE(QFileInfo::exists(pkg + "/Vantrel"));
}

TEST_F(Package, MissingSourceStopsBeforeAnythingIsCopied)
{
    writeSetupDat();
    // The last listed file is removed. Every source is checked before any copy, so the first
    // listed file is not installed either. The folder question still comes first.
    QFile::remove(pkg + "/Tips.txt");
    auto form = install();
    EXPECT_TRUE(form->Ended());
    EXPECT_EQ(shown(), "The Folder C:\\Program Files\\Vantrel does not exist. Would you like to create it? | "
                       "Cannot find Tips.txt.\r\n\r\nPlease download the newest version from "
                       "https://www.kelmora.example, or run the main exe.");
    EXPECT_FALSE(QFileInfo::exists(host("C:\\Program Files\\Vantrel\\Vantrel.exe")));
    EXPECT_TRUE(QFileInfo::exists(pkg + "/Vantrel"));
}

TEST_F(Package, OuterPackageLogsNameTheInstalledFiles)
{
    writeSetupDat();
    // UninstallInfo names the folder that holds the outer package's logs.
    ASSERT_TRUE(WriteRegistry(HKEY_LOCAL_MACHINE, kSettingsLM, "UninstallInfo", "C:\\Program Files\\Vantrel Package"));
    // Each NUL-terminated path of the form drive:\...\x.tmp\..\Name whose Name is a listed file is
    // rewritten to that file's installed path. An unlisted name and the bytes around the entries
    // are kept as they are.
    const QByteArray log = QByteArray("\x01\x02") + "C:\\Windows\\Temp\\is-AB12.tmp\\..\\Vantrel.exe\0" +
                           "D:\\x.tmp\\..\\Shared.dll\0" + "C:\\a.tmp\\..\\Unknown.bin\0" + "\xff";
    testsupport::writeFile(host("C:\\Program Files\\Vantrel Package\\unins000.dat"), log);
    testsupport::writeFile(host("C:\\Program Files\\Vantrel Package\\unins000.msg"), log);
    auto form = install();
    EXPECT_EQ(testsupport::readFile(host("C:\\Program Files\\Vantrel Package\\unins000.dat")),
              QByteArray("\x01\x02") + "C:\\Program Files\\Vantrel\\Vantrel.exe\0" +
                  "C:\\Windows\\System32\\Shared.dll\0" + "C:\\a.tmp\\..\\Unknown.bin\0" + "\xff");
    // Only the .dat log is rewritten; the .msg file keeps its bytes.
    EXPECT_EQ(testsupport::readFile(host("C:\\Program Files\\Vantrel Package\\unins000.msg")), log);
}

TEST(UninstallLogs, RewritesEachOccurrenceInTurn)
{
    // Each entry is a name, a destination and a flag. Only LOCAL entries get a folder from
    // folderOf.
    QList<wiz::FileEntry> entries{{"Vantrel.exe.config", "LOCAL", "True"},
                                  {"Vantrel.exe", "ELSEWHERE", "True"},
                                  {"Vantrel.exe", "LOCAL", "True"}};
    auto folderOf = [](const wiz::FileEntry &entry) {
        return entry.Destination == "LOCAL" ? QString("C:\\App\\") : QString();
    };
    // The name is cut through three characters after its first ".": Vantrel.exe.config reads as Vantrel.exe.
    EXPECT_EQ(setup::UninstallLogs::Rewrite("x C:\\T\\a.tmp\\..\\Vantrel.exe y C:\\b.tmp\\..\\Vantrel.exe", entries,
                                            folderOf),
              "x C:\\App\\Vantrel.exe y C:\\App\\Vantrel.exe");
    // Text with no drive before the temporary folder is left unchanged.
    EXPECT_EQ(setup::UninstallLogs::Rewrite("no drive a.tmp\\..\\Vantrel.exe", entries, folderOf),
              "no drive a.tmp\\..\\Vantrel.exe");
}

TEST_F(Package, InstallingOverARunningProgramAsksForARestart)
{
    writeSetupDat();
    // The installed name is the executable's host path, without the .exe suffix.
    const QString installed = host("C:\\Program Files\\Vantrel\\Vantrel");
    QDir().mkpath(QFileInfo(installed).absolutePath());
    // A copy of sleep runs for 30 seconds from the installed name, so the file is in use during
    // the copy.
    QFile::copy("/bin/sleep", installed);
    QProcess running;
    running.start(installed, {"30"});
    ASSERT_TRUE(running.waitForStarted());
    // Setting the flag to True makes the setup replace the existing file instead of keeping it.
    testsupport::writeFile(
        pkg + "/Setup.dat",
        testsupport::readFile(pkg + "/Setup.dat").replace("Vantrel.exe = False", "Vantrel.exe = True"));
    auto form = install();
    // The process is killed only after the install, so only the install sees it running.
    running.kill();
    running.waitForFinished();
    // A restart replaces the start and help options; Check2[2] is the restart choice.
    EXPECT_EQ(form->Label1[0]->text(), "You must restart your computer to complete the installation.");
    EXPECT_TRUE(form->Check2[0]->isHidden());
    EXPECT_TRUE(form->Check2[1]->isHidden());
    EXPECT_FALSE(form->Check2[2]->isHidden());
    // The new program waits for the next start; its source stays too.
    EXPECT_TRUE(QFileInfo::exists(pkg + "/Vantrel"));
    // The old file is still in place and the new one is pending.
    EXPECT_NE(testsupport::readFile(installed), testsupport::readFile(pkg + "/Vantrel"));
    // A /Rename start carries out the pending replacement, now that the process has ended.
    auto next = load("/Rename");
    EXPECT_EQ(testsupport::readFile(installed), testsupport::readFile(pkg + "/Vantrel"));
}

// Descriptions and records that try to reach beyond their places.
TEST_F(Package, HostileFileListIsRefusedNamingTheLine)
{
    // From the package folder, ..\victim reaches this folder, so the first line would aim at it.
    QDir().mkpath(testsupport::tempDir() + "/victim");
    testsupport::writeFile(testsupport::tempDir() + "/victim/precious.txt", "mine");
    // The lines use a parent-folder wildcard, a bare wildcard, another drive, a Start-menu
    // destination that climbs out, and a forward slash inside a name.
    const char *lines[] = {"LOCAL = ..\\victim\\*.* = True", "LOCAL = *.* = True", "LOCAL = Z:\\etc\\passwd = True",
                           "START\\..\\.. = ReadMe.txt = True", "LOCAL = sub/file = True"};
    for (const char *line : lines) {
        SCOPED_TRACE(line);
        expectLineRefused(line);
    }
    // No refused line touched the outside folder or the payload, including files the lines did not
    // name.
    EXPECT_TRUE(QFileInfo::exists(testsupport::tempDir() + "/victim/precious.txt"));
    EXPECT_TRUE(QFileInfo::exists(pkg + "/Vantrel"));
    EXPECT_TRUE(QFileInfo::exists(pkg + "/ReadMe.txt"));
}

TEST_F(Package, HostileRenameRecordMovesOnlyWhatItNames)
{
    const QString dir = "C:\\Program Files\\Vantrel";
    testsupport::writeFile(host(dir + "\\Keep1.txt"), "1");
    testsupport::writeFile(host(dir + "\\Keep2.txt"), "2");
    testsupport::writeFile(host(dir + "\\New.tmp"), "new");
    testsupport::writeFile(host(dir + "\\Old.dll"), "old");
    QDir().mkpath(testsupport::tempDir() + "/victim");
    testsupport::writeFile(testsupport::tempDir() + "/victim/precious.txt", "mine");
    const QString victim = winpath::fromHost(testsupport::tempDir() + "/victim");
    // Records are separated by "|" and each is source=destination. The empty record before the
    // first "|" raises no message. The next three records (a wildcard, a file outside the
    // installation, and a climb with "..") are refused. Only New.tmp to Old.dll is carried out.
    ASSERT_TRUE(WriteRegistry(HKEY_CURRENT_USER, "Software\\Kelmora", "Rename",
                              "|" + dir + "\\*.*=" + dir + "\\x.txt|" + victim + "\\precious.txt=" + dir + "\\y.txt|" +
                                  dir + "\\..\\..\\..\\x=" + dir + "\\z|" + dir + "\\New.tmp=" + dir + "\\Old.dll"));
    auto form = load("/Rename");
    // A /Rename start ends the form without showing any page.
    EXPECT_TRUE(form->Ended());
    EXPECT_EQ(testsupport::readFile(host(dir + "\\Keep1.txt")), "1");
    EXPECT_EQ(testsupport::readFile(host(dir + "\\Keep2.txt")), "2");
    EXPECT_EQ(testsupport::readFile(host(dir + "\\Old.dll")), "new");
    EXPECT_FALSE(QFileInfo::exists(host(dir + "\\New.tmp")));
    EXPECT_FALSE(QFileInfo::exists(host(dir) + "/*.*"));
    EXPECT_FALSE(QFileInfo::exists(host(dir + "\\x.txt")));
    EXPECT_TRUE(QFileInfo::exists(testsupport::tempDir() + "/victim/precious.txt"));
    // One box for each of the three refused records.
    EXPECT_EQ(testsupport::messageBoxes().shown().size(), 3) << shown().toStdString();
    // The record value is deleted after it is processed.
    EXPECT_EQ(ReadRegistry(HKEY_CURRENT_USER, "Software\\Kelmora", "Rename", "gone"), "gone");
}

namespace {

// The maker's feedback page, served on 127.0.0.1: records each request's target.
class FeedbackServer {
public:
    FeedbackServer()
    {
        // Listens on any free local port; serverPort() supplies the port for the Feedback address
        // written below.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket *socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                // Data builds up until the blank line that ends the headers, and the buffer is
                // shared by all connections. The target is the second space-separated field of the
                // request line: for GET /Uninstall.asp?AppName=x HTTP/1.1 it is
                // /Uninstall.asp?AppName=x.
                buffer += socket->readAll();
                if (!buffer.contains("\r\n\r\n"))
                    return;
                targets << QString::fromLatin1(buffer.split(' ').value(1));
                buffer.clear();
                // When hold is set, the socket is kept unanswered, so the sender waits until a
                // test calls answer(held).
                if (hold)
                    held = socket;
                else
                    answer(socket);
            });
        });
        // This overrides the closed-port address written in SetUp, so the feedback request reaches
        // this server.
        WriteRegistry(HKEY_CURRENT_USER, Maker::Key(), "Feedback",
                      "http://127.0.0.1:" + QString::number(server.serverPort()) + "/Uninstall.asp");
    }
    static void answer(QTcpSocket *socket)
    {
        // A two-byte body, and the connection is closed after the reply.
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK");
        socket->disconnectFromHost();
    }
    QTcpServer server;
    QByteArray buffer;
    QStringList targets;
    bool hold = false; // requests wait for answer(held)
    // QPointer becomes null if the socket is destroyed, so a test can check held before it
    // answers.
    QPointer<QTcpSocket> held;
};

class Uninstall : public Package {
protected:
    void SetUp() override
    {
        // Every Uninstall test starts from a complete installation, with the installer form
        // destroyed before the uninstaller loads.
        Package::SetUp();
        writeSetupDat();
        auto installer = install();
        ASSERT_EQ(installer->CurrentStep, 4);
        installer.reset();
        // The uninstaller runs from its copy in the temp folder.
        globals = wiz::Globals();
        testsupport::messageBoxes().clear();
        const QString temp = host("C:\\Windows\\Temp");
        QDir().mkpath(temp);
        QFile::copy(pkg + "/setup", temp + "/Setup");
        QFile::copy(pkg + "/Setup.dat", temp + "/Setup.dat");
        // Later loads treat the temporary copy as the running setup.
        vb::App::setHostExecutable(temp + "/Setup");
    }
};

} // namespace

TEST(Feedback, EveryFieldIsPercentEncoded)
{
    // Fields come in a fixed order, and the bool is written as False. Worked example: + becomes
    // %2B, @ becomes %40, a space %20, & %26, CR LF %0D%0A, % %25, = %3D, ? %3F and # %23.
    const QString query = setup::Feedback::Query("Vantrel", "1.2", false, "a+b@x.org", "slow & odd\r\n100%=bad?#");
    EXPECT_EQ(query, "AppName=Vantrel&AppVer=1.2&EmailWhenFixed=False&EmailAddress=a%2Bb%40x.org"
                     "&Reason=slow%20%26%20odd%0D%0A100%25%3Dbad%3F%23");
    const QUrl address = setup::Feedback::Address("https://www.kelmora.example/Uninstall.asp", query);
    // Address appends "?" and the query, and fully encoded output leaves the query unchanged.
    EXPECT_EQ(address.toString(QUrl::FullyEncoded), "https://www.kelmora.example/Uninstall.asp?" + query);
    EXPECT_EQ(QUrlQuery(address).queryItemValue("Reason", QUrl::FullyDecoded), "slow & odd\r\n100%=bad?#");
}

TEST_F(Uninstall, RemovesEverythingTheInstallationMade)
{
    // Created before load() so the Feedback address already points at it.
    FeedbackServer server;
    // A file the user keeps in a folder of their own inside the installation.
    testsupport::writeFile(host("C:\\Program Files\\Vantrel\\Mine\\notes.txt"), "mine");
    auto form = load("/Uninstall");
    ASSERT_FALSE(form->Ended());
    // The first Next leaves the welcome page for the feedback page and writes the CloseNow
    // request.
    form->cmdNext_Click();
    EXPECT_EQ(ReadRegistry(HKEY_CURRENT_USER, kSettingsLM, "CloseNow", ""), "True");
    form->Text2->setPlainText("Too slow & \"odd\"\nsecond line");
    form->Text3->setText("me@example.org");
    // With Option1[1] chosen, EmailWhenFixed is sent as False.
    form->Option1[1]->setChecked(true);
    // The second Next sends the feedback and removes the installation. No box may appear, and the
    // form reaches step 4.
    form->cmdNext_Click();
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty()) << shown().toStdString();
    EXPECT_EQ(form->CurrentStep, 4);
    ASSERT_EQ(server.targets.size(), 1);
    // The recorded target is only a path and query, so a scheme and host are added to parse it.
    const QUrl target("http://127.0.0.1" + server.targets[0]);
    EXPECT_EQ(target.path(), "/Uninstall.asp");
    const QUrlQuery query(target);
    EXPECT_EQ(query.queryItemValue("AppName"), "Vantrel");
    // AppVer comes from the description's APPLICATION VERSION.
    EXPECT_EQ(query.queryItemValue("AppVer"), "1.2.3");
    EXPECT_EQ(query.queryItemValue("EmailWhenFixed"), "False");
    EXPECT_EQ(query.queryItemValue("EmailAddress", QUrl::FullyDecoded), "me@example.org");
    EXPECT_EQ(query.queryItemValue("Reason", QUrl::FullyDecoded), "Too slow & \"odd\"\nsecond line");

    const QString dir = host("C:\\Program Files\\Vantrel");
    EXPECT_FALSE(QFileInfo::exists(dir + "/Vantrel"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/Help"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/Setup"));
    // The user's own folder survives, so the install folder is emptied file by file rather than
    // deleted as a whole.
    EXPECT_TRUE(QFileInfo::exists(dir + "/Mine/notes.txt"));
    EXPECT_FALSE(QFileInfo::exists(host(programs() + "\\Vantrel")));
    EXPECT_FALSE(QFileInfo::exists(host(desktop() + "\\Vantrel.lnk")));
    HKEY key = 0;
    // The product's keys are gone under both roots, and so is its uninstall entry.
    EXPECT_NE(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Kelmora\\Vantrel", &key), ERROR_SUCCESS);
    EXPECT_NE(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Kelmora\\Vantrel", &key), ERROR_SUCCESS);
    EXPECT_NE(RegOpenKeyA(HKEY_LOCAL_MACHINE, kUninstallKey.toLatin1().constData(), &key), ERROR_SUCCESS);
    form->cmdNext_Click();
    EXPECT_TRUE(form->Ended());
}

TEST_F(Uninstall, IncompleteFeedbackAsksFirst)
{
    FeedbackServer server;
    auto form = load("/Uninstall");
    form->cmdNext_Click();
    // An address the form rejects, followed by No, keeps the feedback page (step 1), and nothing
    // is removed.
    form->Text3->setText("not an address");
    testsupport::messageBoxes().setNextAnswer(vb::vbNo);
    form->cmdNext_Click();
    EXPECT_EQ(form->CurrentStep, 1);
    ASSERT_EQ(testsupport::messageBoxes().shown().size(), 1);
    EXPECT_EQ(testsupport::messageBoxes().shown()[0].title, "Kelmora Feedback");
    EXPECT_TRUE(QFileInfo::exists(host("C:\\Program Files\\Vantrel\\Vantrel.exe")));

    // A reason without an address: asked, and on Yes sent with an empty address.
    form->Text2->setPlainText("reason");
    form->Text3->clear();
    // With no option chosen, EmailWhenFixed is sent as True.
    testsupport::messageBoxes().setNextAnswer(vb::vbYes);
    form->cmdNext_Click();
    EXPECT_EQ(form->CurrentStep, 4);
    ASSERT_EQ(server.targets.size(), 1);
    EXPECT_TRUE(server.targets[0].contains("&EmailWhenFixed=True&EmailAddress=&Reason=reason"));
}

// A signal while the feedback is being sent ends the uninstaller as its
// Cancel does: nothing is removed.
TEST_F(Uninstall, ASignalWhileTheFeedbackIsSentRemovesNothing)
{
    FeedbackServer server;
    // The request is held unanswered, so the send inside cmdNext_Click keeps waiting and the timer
    // below gets to run.
    server.hold = true;
    auto form = load("/Uninstall");
    form->cmdNext_Click();
    form->Text2->setPlainText("reason");
    form->Text3->setText("me@example.org");
    // Once the request is in, the signal comes; the answer follows the end.
    bool raised = false;
    QTimer meanwhile;
    // A null held means either that no request has arrived yet or that the socket is gone. The
    // first tick after the request arrives raises SIGTERM. A later tick, once the form has Ended,
    // answers the request so the send can return.
    QObject::connect(&meanwhile, &QTimer::timeout, [&] {
        if (!server.held)
            return;
        if (!raised) {
            raised = true;
            ::raise(SIGTERM);
        } else if (form->Ended()) {
            meanwhile.stop();
            FeedbackServer::answer(server.held);
        }
    });
    // Polls every 10 ms; it fires only while cmdNext_Click processes events during the send.
    meanwhile.start(10);
    form->cmdNext_Click();
    EXPECT_TRUE(raised);
    EXPECT_TRUE(form->Ended());
    EXPECT_TRUE(QFileInfo::exists(host("C:\\Program Files\\Vantrel\\Vantrel.exe")));
    // The signal stops removal, so the program file, the product key and the uninstall entry all
    // remain.
    EXPECT_TRUE(setuptests::keyExists(HKEY_LOCAL_MACHINE, "Software\\Kelmora\\Vantrel"));
    EXPECT_TRUE(setuptests::keyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

TEST_F(Uninstall, HostileInstallationFolderIsNotEmptied)
{
    QDir().mkpath(testsupport::tempDir() + "/victim");
    testsupport::writeFile(testsupport::tempDir() + "/victim/precious.txt", "mine");
    testsupport::writeFile(host("C:\\Windows\\keep.ini"), "keep");
    // InstallDirectory points at a folder outside the installation, at the drive root, and at a
    // climb into the Windows folder.
    for (const QString &folder : {winpath::fromHost(testsupport::tempDir() + "/victim"), QString("C:\\"),
                                  QString("C:\\Program Files\\Vantrel\\..\\..\\Windows")}) {
        SCOPED_TRACE(folder.toStdString());
        ASSERT_TRUE(WriteRegistry(HKEY_LOCAL_MACHINE, kSettingsLM, "InstallDirectory", folder));
        auto form = load("/Uninstall");
        // Starts on the feedback page with a valid reason and address, so Next goes straight to
        // removal.
        form->CurrentStep = 1;
        form->Text2->setPlainText("x");
        form->Text3->setText("a@b.c");
        form->cmdNext_Click();
        // Uninstall still reaches the end; what it does not touch is checked after the loop.
        EXPECT_EQ(form->CurrentStep, 4);
    }
    EXPECT_TRUE(QFileInfo::exists(testsupport::tempDir() + "/victim/precious.txt"));
    EXPECT_TRUE(QFileInfo::exists(host("C:\\Windows\\keep.ini")));
}

// The setup copies its own program and description into the installation
// itself; listed as files of the product they would be deleted from beside it.
TEST_F(Package, SetupsOwnFilesAreRefusedNamingTheLine)
{
    // Matching ignores case, covers the host program's own name "setup", and refuses setup.DAT.exe
    // as well.
    const char *lines[] = {"LOCAL = Setup.exe = True", "LOCAL = setup = True", "SYSTEM = SETUP.EXE = True",
                           "START = Setup.dat = True", "LOCALHELP = setup.DAT.exe = True"};
    for (const char *line : lines) {
        SCOPED_TRACE(line);
        expectLineRefused(line, "setup's own files");
        // A refused line leaves both of the setup's files in the package.
        EXPECT_TRUE(QFileInfo::exists(pkg + "/setup"));
        EXPECT_TRUE(QFileInfo::exists(pkg + "/Setup.dat"));
    }
}

// Cancel deletes the package's files while the copy yields; the file being
// copied is finished from the open source and keeps what makes it usable.
TEST_F(Package, CancelDuringTheCopyLeavesTheFinishedProgramRunnable)
{
    writeSetupDat();
    const QByteArray program = testsupport::readFile(pkg + "/Vantrel");
    std::unique_ptr<frmWizard> form = load();
    form->cmdNext_Click();
    form->Check1->setChecked(true);
    QTimer cancel;
    // A zero interval fires each time the copy gives way to the event loop. Cancel is clicked
    // once, when label 9 names the executable and bar 1 has reached 10.
    cancel.setInterval(0);
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (form->Label3[9]->text().contains("Vantrel.exe") && form->Xp_ProgressBar1->Value() >= 10) {
            cancel.stop();
            form->cmdCancel_Click();
        }
    });
    cancel.start();
    // Starts the copy; this call returns after the cancel.
    form->cmdNext_Click();
    EXPECT_TRUE(form->Ended());
    EXPECT_FALSE(cancel.isActive());
    EXPECT_FALSE(QFileInfo::exists(pkg + "/Vantrel"));

    const QString installed = host("C:\\Program Files\\Vantrel\\Vantrel.exe");
    // The file being copied is completed from its source and keeps its mode, so it runs and exits
    // 0.
    EXPECT_EQ(testsupport::readFile(installed), program);
    EXPECT_TRUE(QFileInfo(installed).isExecutable());
    QProcess run;
    run.start(installed, {});
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0);
    // Nothing after the cancelled file was begun.
    EXPECT_FALSE(QFileInfo::exists(host("C:\\Program Files\\Vantrel\\Help\\Vantrel-Help.htm")));
}

namespace {

// A folder of the installation replaced by a link to a folder of the user's.
struct LinkedFolder {
    // Used as the test name through PrintTo and the name generator below.
    const char *name;
    const char *folder; // below the installation ("Help") or the Start menu ("menu:...")
};

// gtest prints a parameter with this, so failures show the case name.
void PrintTo(const LinkedFolder &folder, std::ostream *out) { *out << folder.name; }

class UninstallLinked : public Uninstall, public ::testing::WithParamInterface<LinkedFolder> {};

} // namespace

// Uninstall empties each folder it made, inner ones first, and follows no link
// to a folder: what lies behind one is the user's.
TEST_P(UninstallLinked, RemovesTheInstallationButNothingBehindALink)
{
    const QString victim = testsupport::tempDir() + "/victim";
    testsupport::writeFile(victim + "/precious.txt", "mine");
    testsupport::writeFile(victim + "/Inner/precious.txt", "mine too");
    QString link;
    // An empty folder means no link: the installation stays as installed.
    const QString folder = QString::fromLatin1(GetParam().folder);
    if (!folder.isEmpty()) {
        // "menu:" alone gives the product's Start-menu folder itself, because mid(5) is empty;
        // "menu:Extras" gives its subfolder. The installed folder is deleted and replaced by a
        // link to the outside folder.
        link = folder.startsWith("menu:") ? host(programs() + "\\Vantrel\\" + folder.mid(5))
                                          : host("C:\\Program Files\\Vantrel\\" + folder);
        ASSERT_TRUE(QDir(link).removeRecursively());
        ASSERT_TRUE(QFile::link(victim, link));
    }

    auto form = load("/Uninstall");
    form->cmdNext_Click();
    // With no reason and no address, the No-feedback question is answered Yes so removal goes on.
    testsupport::messageBoxes().setNextAnswer(vb::vbYes); // no feedback
    form->cmdNext_Click();
    EXPECT_EQ(form->CurrentStep, 4);

    // Neither file behind the link is removed, including the one in the nested folder.
    EXPECT_EQ(testsupport::readFile(victim + "/precious.txt"), "mine");
    EXPECT_EQ(testsupport::readFile(victim + "/Inner/precious.txt"), "mine too");
    const QString dir = host("C:\\Program Files\\Vantrel");
    EXPECT_FALSE(QFileInfo::exists(dir + "/Vantrel"));
    EXPECT_FALSE(QFileInfo::exists(host(programs() + "\\Vantrel\\ReadMe.txt")));
    // The folders themselves must be gone only where no link was planted.
    if (folder.isEmpty()) {
        EXPECT_FALSE(QFileInfo::exists(dir));
        EXPECT_FALSE(QFileInfo::exists(host(programs() + "\\Vantrel")));
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, UninstallLinked,
                         ::testing::Values(LinkedFolder{"NoLink", ""}, LinkedFolder{"HelpFolder", "Help"},
                                           LinkedFolder{"StartMenuFolder", "menu:"},
                                           LinkedFolder{"StartMenuSubFolder", "menu:Extras"}),
                         [](const ::testing::TestParamInfo<LinkedFolder> &info) {
                             // Names cases such as
                             // Folders/UninstallLinked.RemovesTheInstallationButNothingBehindALink/HelpFolder.
                             return std::string(info.param.name);
                         });

namespace {

// Holds the monitor's instance lock as its running process does.
class RunningProgram {
public:
    // locked_ records whether the lock was Taken. The lock is held from construction until end()
    // or destruction.
    RunningProgram() { locked_ = lock_->take("Vantrel") == winfile::InstanceLock::Taken; }
    bool locked() const { return locked_; }
    void end()
    {
        // Destroying the lock releases it, as the product's exit would.
        lock_.reset();
        locked_ = false;
    }

private:
    std::unique_ptr<winfile::InstanceLock> lock_ = std::make_unique<winfile::InstanceLock>();
    bool locked_ = false;
};

// Message boxes answered by a function of the box.
class AnsweringBoxes final : public vb::MessageBoxService {
public:
    explicit AnsweringBoxes(std::function<int(const vb::MessageBoxRequest &)> answer) : answer_(std::move(answer)) {}
    // Records every request before it returns the scripted answer.
    int show(const vb::MessageBoxRequest &request) override
    {
        shown << request;
        return answer_(request);
    }
    QList<vb::MessageBoxRequest> shown;

private:
    std::function<int(const vb::MessageBoxRequest &)> answer_;
};

} // namespace

// While the product runs nothing is removed: the uninstaller asks it to close
// (again, when a product that was starting deleted the request as an old one)
// and waits; when it does not end, the user closes it or gives up.
TEST_F(Uninstall, RemovalWaitsUntilTheRunningProgramHasEnded)
{
    // Cancel first: it leaves the installation for the second round.
    for (const int answer : {vb::vbCancel, vb::vbRetry}) {
        SCOPED_TRACE(answer);
        // Each round loads a fresh uninstaller.
        globals = wiz::Globals();
        RunningProgram program;
        ASSERT_TRUE(program.locked());
        auto form = load("/Uninstall");
        form->cmdNext_Click();
        form->Text2->setPlainText("x");
        form->Text3->setText("a@b.c");

        // The clock runs fast, and the product starting meanwhile deletes the request.
        std::uint32_t now = 0;
        bool deleted = false;
        vb::setTickSource([&] {
            if (form->CurrentStep == 3 && !deleted)
                deleted = DeleteRegistry(HKEY_CURRENT_USER, kSettingsLM, "CloseNow");
            return now += 5000;
        });
        QString requestWhenAsked;
        const QString installedWhenAsked = host("C:\\Program Files\\Vantrel\\Vantrel.exe");
        bool installedThen = false;
        // Captures the close request and the program file at the moment the box is shown. On Retry
        // the lock is released before the answer is returned.
        auto boxes = std::make_shared<AnsweringBoxes>([&](const vb::MessageBoxRequest &) {
            requestWhenAsked = ReadRegistry(HKEY_CURRENT_USER, kSettingsLM, "CloseNow", "");
            installedThen = QFileInfo::exists(installedWhenAsked);
            if (answer == vb::vbRetry)
                program.end(); // the user closes it, then presses Retry
            return answer;
        });
        // setInstance returns the previous service, which is restored once the click returns.
        const auto scripted = vb::MessageBoxService::setInstance(boxes);
        form->cmdNext_Click();
        vb::MessageBoxService::setInstance(scripted);
        vb::setTickSource(nullptr);

        EXPECT_TRUE(deleted);
        ASSERT_EQ(boxes->shown.size(), 1);
        EXPECT_TRUE(boxes->shown[0].prompt.startsWith("Vantrel is still running"))
            << boxes->shown[0].prompt.toStdString();
        // The low three bits hold the button group, which must be Retry/Cancel.
        EXPECT_EQ(boxes->shown[0].buttons & 7, vb::vbRetryCancel);
        // The deleted request had been written again by the time the user was asked, and nothing
        // had been removed yet.
        EXPECT_EQ(requestWhenAsked, "True");
        EXPECT_TRUE(installedThen);
        if (answer == vb::vbRetry) {
            EXPECT_EQ(form->CurrentStep, 4);
            EXPECT_FALSE(QFileInfo::exists(host("C:\\Program Files\\Vantrel")));
            EXPECT_FALSE(setuptests::keyExists(HKEY_CURRENT_USER, "Software\\Kelmora\\Vantrel"));
        } else {
            EXPECT_TRUE(form->Ended());
            EXPECT_NE(form->CurrentStep, 4);
            // The Cancel round withdraws the request and leaves the whole installation for the
            // Retry round.
            EXPECT_EQ(ReadRegistry(HKEY_CURRENT_USER, kSettingsLM, "CloseNow", "<none>").toStdString(), "<none>")
                << "a product that has not yet seen the request would close later on its own";
            EXPECT_TRUE(QFileInfo::exists(installedWhenAsked));
            EXPECT_TRUE(setuptests::keyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
            EXPECT_EQ(ReadRegistry(HKEY_LOCAL_MACHINE, kSettingsLM, "InstallDirectory", ""),
                      "C:\\Program Files\\Vantrel");
        }
    }
}

// Cancel gives the uninstallation up: a close request it made is withdrawn,
// so a product that has not yet seen it goes on running; one it did not make
// is left as it stands.
TEST_F(Uninstall, CancelWithdrawsTheCloseRequestItMade)
{
    const struct {
        const char *page;
        int nexts;
        const char *left;
    } cases[] = {{"welcome", 0, "True"}, {"feedback", 1, "<none>"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        globals = wiz::Globals();
        // The request is written fresh before each case.
        WriteRegistry(HKEY_CURRENT_USER, kSettingsLM, "CloseNow", "True");
        auto form = load("/Uninstall");
        for (int i = 0; i < c.nexts; ++i)
            form->cmdNext_Click();
        form->cmdCancel_Click();
        EXPECT_TRUE(form->Ended());
        EXPECT_EQ(ReadRegistry(HKEY_CURRENT_USER, kSettingsLM, "CloseNow", "<none>").toStdString(), c.left);
        EXPECT_TRUE(QFileInfo::exists(host("C:\\Program Files\\Vantrel\\Vantrel.exe")));
    }
}
