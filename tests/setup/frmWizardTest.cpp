/*
 * Tests of the setup wizard form, each run against a fresh temporary package folder. A test writes
 * a setup description into that folder, builds frmWizard on its own globals and calls Form_Load
 * under a chosen command line. It then checks the labels, pages, files, registry values, message
 * boxes and recorded shell launches that follow. Pages change only when a test sets CurrentStep
 * and then calls tmrStep_Timer, because the page engine redraws only when CurrentStep differs from
 * ShownStep. The fixture points the host executable, shell launcher and folder browser at test
 * state, and TearDown puts all three back so that tests do not leak into each other.
 */
#include "setup/frmWizard.h"
#include "common/FullRegistry.h"
#include "controls/xp_progressbar/Xp_ProgressBarSetup.h"
#include "platform/files/Paths.h"
#include "platform/runtime/App.h"
#include "platform/runtime/MsgBox.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Service.h"
#include "platform/runtime/Timer.h"
#include "platform/runtime/widgets/MessageBoxes.h"
#include "platform/shell/FolderBrowser.h"
#include "platform/shell/ShellLauncherStandIn.h"
#include "setup/modMyWizard.h"
#include "tests/setup/SetupTests.h"
#include "tests/support/PlantedLink.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include <csignal>

using setup::frmWizard;

namespace {

// The description is a series of "KEY = value" lines with a file-list section whose entries read
// "LOCAL = name = flag", each line ending in CRLF. Its two required sizes show on the folder page
// as 1MB and 2MB, and on drive C: their sum shows as 3MB.
const QByteArray kSetupDat = "PRODUCT NAME = Vantrel\r\n"
                             "EXE NAME = Vantrel.exe\r\n"
                             "PRODUCT DESCRIPTION = Watches your bandwidth.\r\n"
                             "DEFAULT INSTALL DIRECTORY = {progfiles}\\Vantrel\r\n"
                             "REQUIRED SPACE ON C: = 1000000\r\n"
                             "REQUIRED SPACE ON LOCAL: = 2000000\r\n"
                             "<FILE LIST>\r\n"
                             "LOCAL = Vantrel.exe = False\r\n"
                             "LOCAL = Vantrel-Help.htm = True\r\n"
                             "<END FILE LIST>\r\n";

// The wizard joins its label texts with CRLF, so the expected texts are built with the same
// separator.
const QString kCRLF = "\r\n";

using setuptests::readText;

// Converts each of the four design-unit values with vb::toPixels, so geometry checks can be
// written in the coordinates the form is laid out in.
QRect twips(int left, int top, int width, int height)
{
    return {vb::toPixels(left), vb::toPixels(top), vb::toPixels(width), vb::toPixels(height)};
}

// Fixture shared by the wizard tests: a package folder holding an executable, a shell launcher
// that records requests instead of running them, and per-test globals.
class Wizard : public ::testing::Test {
protected:
    // Runs before the form is built, because Form_Load looks for Setup.dat next to the host
    // executable; SetupDir is later expected to be this package folder.
    void SetUp() override
    {
        pkg = testsupport::tempDir() + "/pkg";
        const QString program = testsupport::writeFile(pkg + "/setup", "#!/bin/sh\nexit 0\n");
        // The relocation tests check that the copy in the temp folder is executable, so the source
        // must carry the owner's execute bit.
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
        vb::App::setHostExecutable(program);
        // Each launch the wizard makes is recorded in launcher->requests, and nothing is started.
        launcher = std::make_shared<RecordingShellLauncher>();
        ShellLauncher::setInstance(launcher);
        // Clears any queued folder-browser answers so one test's answer is never read by another.
        FolderBrowser::clearNextFolders();
    }
    // Undoes every global that SetUp or load changed, so later tests see no launcher, queued
    // folder, host path or command line from this one.
    void TearDown() override
    {
        ShellLauncher::setInstance(nullptr);
        FolderBrowser::clearNextFolders();
        vb::App::setHostExecutable(QString());
        vb::setCommandLine(QString());
    }

    // With no argument, writes the valid description; tests pass broken or altered text to
    // exercise the error and markup paths.
    void writeSetupDat(const QByteArray &text = kSetupDat) { testsupport::writeFile(pkg + "/Setup.dat", text); }

    // The command line is set before the form is constructed and loaded, because Form_Load reads
    // it to choose between install, uninstall and rename. The form comes back even when loading
    // ended it, so tests can check Ended().
    std::unique_ptr<frmWizard> load(const QString &command = QString())
    {
        vb::setCommandLine(command);
        auto form = std::make_unique<frmWizard>(globals);
        form->Form_Load();
        return form;
    }

    // The host-side path of the wizard's temp folder, where the uninstaller's relocated copies are
    // written.
    QString tempHost() const { return winpath::toHost("C:\\Windows\\Temp"); }

    // What the setup read from its description, fresh for each test.
    setup::modMyWizard::Globals globals;
    // Host path of the package folder, which holds the host executable and Setup.dat.
    QString pkg;
    // Also installed as the global ShellLauncher instance, so tests can read the requests the form
    // made.
    std::shared_ptr<RecordingShellLauncher> launcher;
};

// A plain start-up fills every install page from the description before any page is shown.
TEST_F(Wizard, InstallStartUpFillsThePages)
{
    writeSetupDat();
    auto form = load();
    ASSERT_FALSE(form->Ended());
    EXPECT_TRUE(form->FormLoaded);
    EXPECT_FALSE(form->UninstallMode);
    EXPECT_EQ(form->SetupDir, winpath::fromHost(pkg));
    // LastStep 4 means five pages, numbered 0 to 4. ShownStep starts at 4 while CurrentStep is 0,
    // so the first timer tick differs and draws page 0.
    EXPECT_EQ(form->LastStep, 4);
    EXPECT_EQ(form->ShownStep, 4);
    EXPECT_EQ(form->CurrentStep, 0);
    EXPECT_EQ(form->barSteps->Max(), 4);
    EXPECT_EQ(form->windowTitle(), "Installation Wizard");
    EXPECT_EQ(form->lblHeader->text(), "Welcome to the" + kCRLF + " Kelmora Vantrel" + kCRLF + "Setup Wizard");
    EXPECT_EQ(form->lblStep0_Text0->text(),
              "This wizard will help you to install the newest release of Vantrel on your machine." + kCRLF + kCRLF +
                  "Watches your bandwidth." + kCRLF + kCRLF + "Please choose your Installation-Type:");
    EXPECT_EQ(form->lblStep1_Text1->text(), "Please select the location you wish to install Vantrel.");
    EXPECT_EQ(form->Label3[11]->text(), "Your current Operating System is Windows XP");
    // The description's {progfiles} placeholder expands to the C: program folder, followed by the
    // product folder name.
    EXPECT_EQ(form->txtInstallDirectory->text(), "C:\\Program Files\\Vantrel");
    EXPECT_EQ(form->Label3[5]->text(), "1MB");
    EXPECT_EQ(form->Label3[4]->text(), "2MB");
    EXPECT_EQ(form->Label3[3]->text(), "3MB");
    EXPECT_EQ(form->Label3[0]->text(), "Available free space on C:");
    EXPECT_TRUE(form->Label3[2]->text().endsWith(" free]"));
    ASSERT_EQ(form->cmbInstallationType->count(), 3);
    EXPECT_EQ(form->cmbInstallationType->currentText(), "Auto-Installation");
    EXPECT_EQ(form->cmbInstallationType->itemText(2), "Installation for Advanced Users");
    // Control arrays are named with the index in parentheses, so findChild can reach element 8 of
    // Label3 by that name.
    EXPECT_NE(form->findChild<QLabel *>("Label3(8)"), nullptr);
    EXPECT_NE(form->findChild<QLineEdit *>("txtInstallDirectory"), nullptr);
}

// Walks the steps forward and then back (4 to 2 to 0), to check that only the page just left is
// hidden each time.
TEST_F(Wizard, PageEngineShowsEachStep)
{
    writeSetupDat();
    auto form = load();
    const struct {
        int step;
        const char *caption;
        const char *next;
        bool back;
    } cases[] = {
        {0, "Installation Wizard (Step 1 of 5)", "Next >", false},
        {1, "Installation Wizard (Step 2 of 5)", "Next >", true},
        {2, "Installation Wizard (Step 3 of 5)", "Next >", true},
        {3, "Installation Wizard (Step 4 of 5)", "Next >", true},
        {4, "Installation Wizard (Step 5 of 5)", "Finish", true},
        {2, "Installation Wizard (Step 3 of 5)", "Next >", true},
        {0, "Installation Wizard (Step 1 of 5)", "Next >", false},
    };
    // Starts from the initially shown step (4), so the first case also checks that page 4 gets
    // hidden.
    int previous = form->ShownStep;
    for (const auto &c : cases) {
        form->CurrentStep = static_cast<std::int16_t>(c.step);
        form->tmrStep_Timer();
        EXPECT_EQ(form->windowTitle(), QString::fromLatin1(c.caption));
        EXPECT_EQ(form->cmdNext->text(), QString::fromLatin1(c.next)) << c.step;
        EXPECT_EQ(!form->cmdBack->isHidden(), c.back) << c.step;
        EXPECT_EQ(form->cmdBack->isEnabled(), c.back) << c.step;
        EXPECT_EQ(form->barSteps->Value(), c.step);
        EXPECT_EQ(form->ShownStep, c.step);
        EXPECT_FALSE(form->frmStep[c.step]->isHidden());
        // The shown page sits at its design rectangle, while a hidden page is shrunk to a 1x1 box
        // at the origin (checked just below).
        EXPECT_EQ(form->frmStep[c.step]->geometry(), twips(4480, 0, 5224, 4215));
        if (previous != c.step) {
            EXPECT_TRUE(form->frmStep[previous]->isHidden()) << previous;
            EXPECT_EQ(form->frmStep[previous]->geometry(), QRect(0, 0, 1, 1));
        }
        // In install mode, no uninstall page ever appears, whatever the step.
        for (QFrame *page : form->frmUnStep)
            EXPECT_TRUE(page->isHidden());
        previous = c.step;
    }
}

// A second tick with no change of step leaves the caption alone, and a step past LastStep (5) is
// never drawn, so ShownStep stays 0.
TEST_F(Wizard, PageEngineWaitsForAChangeOfStep)
{
    writeSetupDat();
    auto form = load();
    form->tmrStep_Timer();
    form->setWindowTitle("unchanged");
    form->tmrStep_Timer();
    EXPECT_EQ(form->windowTitle(), "unchanged");
    form->CurrentStep = 5;
    form->tmrStep_Timer();
    EXPECT_EQ(form->windowTitle(), "unchanged");
    EXPECT_EQ(form->ShownStep, 0);
}

// The /Uninstall flag is found among other arguments and in any letter case. Because no install
// folder is registered, nothing is relaunched and the uninstall pages load.
TEST_F(Wizard, UninstallModeInAnyLetterCaseShowsTheUninstallPages)
{
    writeSetupDat();
    auto form = load("setup.exe --quiet /UnInStAlL later");
    ASSERT_FALSE(form->Ended());
    EXPECT_TRUE(form->UninstallMode);
    EXPECT_TRUE(launcher->requests.isEmpty());
    EXPECT_EQ(form->windowTitle(), "Uninstallation Wizard");
    EXPECT_EQ(form->lblUnHeader->text(), "Welcome to the" + kCRLF + " Kelmora Vantrel" + kCRLF + "Uninstall Wizard");
    EXPECT_EQ(form->lblUnStep0_Text0->text(),
              "This wizard will help you to uninstall Vantrel from your machine." + kCRLF + kCRLF +
                  "Watches your bandwidth." + kCRLF + kCRLF +
                  "If you are sure you want to REMOVE Vantrel from your computer then press Next >");
    EXPECT_EQ(form->Label1[2]->text(), "The removal of Vantrel is complete.");
    form->tmrStep_Timer();
    EXPECT_EQ(form->windowTitle(), "Uninstallation Wizard (Step 1 of 5)");
    EXPECT_FALSE(form->frmUnStep[0]->isHidden());
    EXPECT_TRUE(form->frmStep[0]->isHidden());
    EXPECT_TRUE(form->cmdBack->isHidden());
    form->CurrentStep = 4;
    form->tmrStep_Timer();
    EXPECT_EQ(form->windowTitle(), "Uninstallation Wizard (Step 5 of 5)");
    EXPECT_EQ(form->cmdNext->text(), "Finish");
}

// The registered install folder equals the program's own folder. The uninstaller therefore copies
// itself and Setup.dat into the temp folder, starts that copy with /Uninstall in the temp folder,
// and ends without a box.
TEST_F(Wizard, UninstallerInTheInstallationFolderRestartsFromTemp)
{
    writeSetupDat();
    ASSERT_TRUE(
        WriteRegistry(HKEY_LOCAL_MACHINE, "Software\\Kelmora\\Vantrel\\Settings", "InstallDirectory", vb::App::Path()));
    // A leftover file under the other name is expected to be gone after relocation.
    testsupport::writeFile(tempHost() + "/Setup.exe", "stale copy");
    auto form = load("/Uninstall");
    EXPECT_TRUE(form->Ended());
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
    EXPECT_EQ(readText(tempHost() + "/setup"), readText(pkg + "/setup"));
    EXPECT_TRUE(QFileInfo(tempHost() + "/setup").isExecutable());
    EXPECT_FALSE(QFileInfo::exists(tempHost() + "/Setup.exe"));
    EXPECT_EQ(readText(tempHost() + "/Setup.dat"), QString::fromLatin1(kSetupDat));
    ASSERT_EQ(launcher->requests.size(), 1);
    EXPECT_EQ(launcher->requests[0].program, tempHost() + "/setup");
    EXPECT_EQ(launcher->requests[0].arguments, QStringList{"/Uninstall"});
    EXPECT_EQ(launcher->requests[0].workingFolder, tempHost());
}

// The registered folder is the program's folder upper-cased with an X added, so it is not the
// program's folder. The form loads the pages and launches nothing.
TEST_F(Wizard, RestartedCopyInTempShowsThePages)
{
    writeSetupDat();
    ASSERT_TRUE(WriteRegistry(HKEY_LOCAL_MACHINE, "Software\\Kelmora\\Vantrel\\Settings", "InstallDirectory",
                              vb::App::Path().toUpper() + "X"));
    auto form = load("/Uninstall");
    EXPECT_FALSE(form->Ended());
    EXPECT_TRUE(launcher->requests.isEmpty());
}

// A folder occupies the name the copy needs, so the copy fails; one critical box reports it and
// nothing is launched.
TEST_F(Wizard, FailedRelocationCopySaysSoAndEnds)
{
    writeSetupDat();
    ASSERT_TRUE(
        WriteRegistry(HKEY_LOCAL_MACHINE, "Software\\Kelmora\\Vantrel\\Settings", "InstallDirectory", vb::App::Path()));
    QDir().mkpath(tempHost() + "/setup"); // a folder where the copy should go
    auto form = load("/Uninstall");
    EXPECT_TRUE(form->Ended());
    EXPECT_TRUE(launcher->requests.isEmpty());
    ASSERT_EQ(testsupport::messageBoxes().shown().size(), 1);
    EXPECT_TRUE(testsupport::messageBoxes().shown()[0].prompt.contains("could not copy"));
    EXPECT_EQ(testsupport::messageBoxes().shown()[0].buttons, vb::vbCritical);
}

// Links at the names of the uninstaller's copies in the temp folder are
// replaced by the copies; what they name keeps its bytes and its mode.
TEST_F(Wizard, TheUninstallersCopiesTakeThePlaceOfLinksInTheTempFolder)
{
    using testsupport::PlantedLink;
    writeSetupDat();
    ASSERT_TRUE(
        WriteRegistry(HKEY_LOCAL_MACHINE, "Software\\Kelmora\\Vantrel\\Settings", "InstallDirectory", vb::App::Path()));
    // One dangling link and one link to a file of its own, planted at the two names the relocation
    // writes.
    const PlantedLink program(tempHost() + "/setup", PlantedLink::Dangling);
    const PlantedLink description(tempHost() + "/Setup.dat", PlantedLink::ToOwnFile);
    ASSERT_TRUE(program.planted() && description.planted());
    auto form = load("/Uninstall");
    EXPECT_TRUE(form->Ended());
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
    for (const PlantedLink *link : {&program, &description}) {
        SCOPED_TRACE(link->at().toStdString());
        // Whatever each link pointed at must be unchanged, and the name itself must now hold a
        // regular file.
        EXPECT_TRUE(link->untouched());
        EXPECT_TRUE(link->replacedByAFile());
    }
    EXPECT_EQ(readText(tempHost() + "/setup"), readText(pkg + "/setup"));
    EXPECT_TRUE(QFileInfo(tempHost() + "/setup").isExecutable());
    EXPECT_EQ(readText(tempHost() + "/Setup.dat"), QString::fromLatin1(kSetupDat));
    EXPECT_EQ(launcher->requests.size(), 1);
}

// The copy succeeds but its start fails; that is reported in a single box and the wizard ends.
TEST_F(Wizard, FailedRelocationStartSaysSoAndEnds)
{
    writeSetupDat();
    ASSERT_TRUE(
        WriteRegistry(HKEY_LOCAL_MACHINE, "Software\\Kelmora\\Vantrel\\Settings", "InstallDirectory", vb::App::Path()));
    launcher->succeeds = false;
    auto form = load("/Uninstall");
    EXPECT_TRUE(form->Ended());
    ASSERT_EQ(testsupport::messageBoxes().shown().size(), 1);
    EXPECT_TRUE(testsupport::messageBoxes().shown()[0].prompt.contains("could not start"));
}

// With no Setup.dat in the package folder, loading shows one critical OK box and ends before
// FormLoaded is set or the form shows.
TEST_F(Wizard, MissingSetupDatIsReportedAndEnds)
{
    auto form = load();
    EXPECT_TRUE(form->Ended());
    EXPECT_FALSE(form->FormLoaded);
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(testsupport::messageBoxes().shown().size(), 1);
    const vb::MessageBoxRequest &box = testsupport::messageBoxes().shown()[0];
    EXPECT_EQ(box.prompt, "The Installation Wizard cannot find the 'Setup.dat' file. Please locate it and place it in "
                          "the same directory as the 'Setup.exe'.");
    EXPECT_EQ(box.buttons, vb::vbCritical + vb::vbOKOnly);
    EXPECT_EQ(box.title, "Kelmora Installation Wizard");
}

// The third line is a file-list entry without the flag field that the valid entries carry; the
// error box names that line.
TEST_F(Wizard, BrokenSetupDatIsReportedWithItsLineAndEnds)
{
    writeSetupDat("PRODUCT NAME=Vantrel\r\n<FILE LIST>\r\nLOCAL = Vantrel.exe\r\n");
    auto form = load();
    EXPECT_TRUE(form->Ended());
    ASSERT_EQ(testsupport::messageBoxes().shown().size(), 1);
    EXPECT_TRUE(testsupport::messageBoxes().shown()[0].prompt.contains("Line 3: "));
    EXPECT_EQ(testsupport::messageBoxes().shown()[0].title, "Kelmora Installation Wizard");
}

// Fixture for the /Rename pass: a work folder as the current folder, a new file under a short path
// name, an old file at the install path, and a Run entry that starts the pass.
class RenamePass : public Wizard {
protected:
    void SetUp() override
    {
        Wizard::SetUp();
        QDir().mkpath(testsupport::tempDir() + "/work");
        QDir::setCurrent(testsupport::tempDir() + "/work");
        testsupport::writeFile(winpath::toHost("C:\\Progra~1\\New.tmp"), "new");
        testsupport::writeFile(winpath::toHost("C:\\Program Files\\Vantrel\\Vantrel.dll"), "old");
        // The Run entry must be deleted by the pass; tests read it back with "gone" as the default
        // to see that it was removed.
        ASSERT_TRUE(WriteRegistry(HKEY_CURRENT_USER, kRun, "KLRename", "setup.exe /Rename"));
    }
    const QString kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
};

// The record holds "new=old" pairs separated by "|". Here it has one valid pair, one piece without
// "=" and empty pieces. The pair is moved over the old file, the other pieces are skipped without
// a box, and both registry values are deleted.
TEST_F(RenamePass, MovesEveryFileAndClearsTheRecordWithoutAWindow)
{
    ASSERT_TRUE(WriteRegistry(HKEY_CURRENT_USER, "Software\\Kelmora", "Rename",
                              "|C:\\Progra~1\\New.tmp=C:\\Program Files\\Vantrel\\Vantrel.dll|no equals|"));
    auto form = load("/rename");
    EXPECT_TRUE(form->Ended());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->FormLoaded);
    EXPECT_EQ(readText(winpath::toHost("C:\\Program Files\\Vantrel\\Vantrel.dll")), "new");
    EXPECT_FALSE(QFileInfo::exists(winpath::toHost("C:\\Progra~1\\New.tmp")));
    // The pass's scratch file in the current folder must not be left behind.
    EXPECT_FALSE(QFileInfo::exists(testsupport::tempDir() + "/work/Temp.tmp"));
    EXPECT_EQ(ReadRegistry(HKEY_CURRENT_USER, "Software\\Kelmora", "Rename", "gone"), "gone");
    EXPECT_EQ(ReadRegistry(HKEY_CURRENT_USER, kRun, "KLRename", "gone"), "gone");
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
}

// The pass's scratch copy takes the place of a link at its name in the
// current folder, and what the link names stays as it was.
TEST_F(RenamePass, TheScratchCopyTakesThePlaceOfALink)
{
    using testsupport::PlantedLink;
    ASSERT_TRUE(WriteRegistry(HKEY_CURRENT_USER, "Software\\Kelmora", "Rename",
                              "|C:\\Progra~1\\New.tmp=C:\\Program Files\\Vantrel\\Vantrel.dll"));
    // A dangling link sits at the scratch file's name in the current folder before the pass runs.
    const PlantedLink scratch(testsupport::tempDir() + "/work/Temp.tmp", PlantedLink::Dangling);
    ASSERT_TRUE(scratch.planted());
    auto form = load("/Rename");
    EXPECT_TRUE(form->Ended());
    EXPECT_TRUE(scratch.untouched());
    EXPECT_EQ(readText(winpath::toHost("C:\\Program Files\\Vantrel\\Vantrel.dll")), "new");
    // After the pass, neither the link nor a file remains at the scratch name.
    EXPECT_FALSE(QFileInfo(scratch.at()).isSymLink() || QFileInfo::exists(scratch.at()));
}

// An empty record moves nothing, but both registry values are still removed and the wizard ends.
TEST_F(RenamePass, EmptyRecordStillClearsAndEnds)
{
    ASSERT_TRUE(WriteRegistry(HKEY_CURRENT_USER, "Software\\Kelmora", "Rename", ""));
    auto form = load("setup.exe /Rename");
    EXPECT_TRUE(form->Ended());
    EXPECT_EQ(ReadRegistry(HKEY_CURRENT_USER, "Software\\Kelmora", "Rename", "gone"), "gone");
    EXPECT_EQ(ReadRegistry(HKEY_CURRENT_USER, kRun, "KLRename", "gone"), "gone");
    EXPECT_EQ(readText(winpath::toHost("C:\\Program Files\\Vantrel\\Vantrel.dll")), "old");
}

// With both flags present, the rename pass runs alone: no relaunch happens, and the uninstall
// header is never filled.
TEST_F(RenamePass, RenameWinsOverUninstall)
{
    writeSetupDat();
    ASSERT_TRUE(
        WriteRegistry(HKEY_LOCAL_MACHINE, "Software\\Kelmora\\Vantrel\\Settings", "InstallDirectory", vb::App::Path()));
    auto form = load("/Uninstall /Rename");
    EXPECT_TRUE(form->Ended());
    EXPECT_TRUE(launcher->requests.isEmpty());
    EXPECT_TRUE(form->lblUnHeader->text().isEmpty());
    EXPECT_EQ(ReadRegistry(HKEY_CURRENT_USER, kRun, "KLRename", "gone"), "gone");
}

// A pair whose new file does not exist leaves the old file's contents as they were.
TEST_F(RenamePass, MissingNewFileLeavesTheOldOne)
{
    ASSERT_TRUE(WriteRegistry(HKEY_CURRENT_USER, "Software\\Kelmora", "Rename",
                              "|C:\\Progra~1\\Gone.tmp=C:\\Program Files\\Vantrel\\Vantrel.dll"));
    auto form = load("/Rename");
    EXPECT_EQ(readText(winpath::toHost("C:\\Program Files\\Vantrel\\Vantrel.dll")), "old");
}

// SelectDrive swaps only the drive letter of the folder. On Z: the total drops to 2MB, since the
// C: requirement is no longer counted on the install drive; back on C: it is 3MB again. A
// lower-case letter is accepted and shown upper-case.
TEST_F(Wizard, DriveChangeReplacesTheDriveOfTheFolder)
{
    writeSetupDat();
    auto form = load();
    form->SelectDrive('Z');
    EXPECT_EQ(form->txtInstallDirectory->text(), "Z:\\Program Files\\Vantrel");
    EXPECT_EQ(form->Label3[3]->text(), "2MB");
    EXPECT_EQ(form->Label3[0]->text(), "Available free space on Z:");
    form->SelectDrive('c');
    EXPECT_EQ(form->txtInstallDirectory->text(), "C:\\Program Files\\Vantrel");
    EXPECT_EQ(form->Label3[3]->text(), "3MB");
}

// Before Form_Load, the folder text is left untouched, while the free-space caption still names
// the new drive.
TEST_F(Wizard, DriveChangeBeforeLoadKeepsTheFolder)
{
    frmWizard form(globals);
    form.txtInstallDirectory->setText("C:\\Somewhere");
    form.SelectDrive('Z');
    EXPECT_EQ(form.txtInstallDirectory->text(), "C:\\Somewhere");
    EXPECT_EQ(form.Label3[0]->text(), "Available free space on Z:");
}

// A folder without a drive gets "Z:" and a backslash put in front. A leading backslash is not
// doubled, and an empty folder becomes "Z:\\".
TEST_F(Wizard, DriveChangePutsTheDriveBeforeAFolderWithoutOne)
{
    writeSetupDat();
    auto form = load();
    const struct {
        const char *before;
        const char *after;
    } cases[] = {{"Program Files\\X", "Z:\\Program Files\\X"}, {"\\Apps", "Z:\\Apps"}, {"", "Z:\\"}, {"x", "Z:\\x"}};
    for (const auto &c : cases) {
        // Resets to C: first, so each case starts from a known drive.
        form->SelectDrive('C');
        form->txtInstallDirectory->setText(QString::fromLatin1(c.before));
        form->SelectDrive('Z');
        EXPECT_EQ(form->txtInstallDirectory->text(), QString::fromLatin1(c.after)) << c.before;
    }
}

// Next on the welcome page moves to step 1. Next then stays disabled until the agreement box is
// ticked, and follows the box both ways.
TEST_F(Wizard, NextOnWelcomeWaitsForTheAgreement)
{
    writeSetupDat();
    auto form = load();
    form->tmrStep_Timer();
    form->cmdNext_Click();
    EXPECT_EQ(form->CurrentStep, 1);
    EXPECT_FALSE(form->cmdNext->isEnabled());
    form->Check1->setChecked(true);
    EXPECT_TRUE(form->cmdNext->isEnabled());
    form->Check1->setChecked(false);
    EXPECT_FALSE(form->cmdNext->isEnabled());
}

// Installation type index 1 leads from step 1 to the folder page, step 2.
TEST_F(Wizard, UserdefinedInstallationShowsTheFolderPage)
{
    writeSetupDat();
    auto form = load();
    form->CurrentStep = 1;
    form->cmbInstallationType->setCurrentIndex(1);
    form->cmdNext_Click();
    EXPECT_EQ(form->CurrentStep, 2);
    form->tmrStep_Timer();
    EXPECT_FALSE(form->frmStep[2]->isHidden());
}

// Back lowers CurrentStep by one; the next tick shows page 1 and hides page 2.
TEST_F(Wizard, BackGoesOneStepBack)
{
    writeSetupDat();
    auto form = load();
    form->CurrentStep = 2;
    form->tmrStep_Timer();
    form->cmdBack->click();
    EXPECT_EQ(form->CurrentStep, 1);
    form->tmrStep_Timer();
    EXPECT_EQ(form->windowTitle(), "Installation Wizard (Step 2 of 5)");
    EXPECT_FALSE(form->frmStep[1]->isHidden());
    EXPECT_TRUE(form->frmStep[2]->isHidden());
}

// Finish on the last uninstall page moves CurrentStep past LastStep and ends the wizard.
TEST_F(Wizard, FinishOnTheUninstallCompletionPageEnds)
{
    writeSetupDat();
    auto form = load("/Uninstall");
    form->CurrentStep = 4;
    form->tmrStep_Timer();
    form->cmdNext_Click();
    EXPECT_TRUE(form->Ended());
    EXPECT_EQ(form->CurrentStep, 5);
}

// The description lists Vantrel.exe and Vantrel-Help.htm. The files here have no .exe and are in
// lower case, yet both are deleted, while files outside the list, Setup.dat and the program stay.
// Cancel also stops the step timer.
TEST_F(Wizard, CancelRemovesThePayloadFromTheSetupFolder)
{
    writeSetupDat();
    testsupport::writeFile(pkg + "/Vantrel", "program");
    testsupport::writeFile(pkg + "/vantrel-help.htm", "page");
    testsupport::writeFile(pkg + "/Other.txt", "stays");
    auto form = load();
    form->cmdCancel->click();
    EXPECT_TRUE(form->Ended());
    EXPECT_FALSE(form->tmrStep.Enabled());
    EXPECT_FALSE(QFileInfo::exists(pkg + "/Vantrel"));
    EXPECT_FALSE(QFileInfo::exists(pkg + "/vantrel-help.htm"));
    EXPECT_TRUE(QFileInfo::exists(pkg + "/Other.txt"));
    EXPECT_TRUE(QFileInfo::exists(pkg + "/Setup.dat"));
    EXPECT_TRUE(QFileInfo::exists(pkg + "/setup"));
}

// In uninstall mode, Cancel ends the wizard but deletes nothing from the setup folder.
TEST_F(Wizard, CancelOfTheUninstallerRemovesNothing)
{
    writeSetupDat();
    testsupport::writeFile(pkg + "/Vantrel", "program");
    auto form = load("/Uninstall");
    form->cmdCancel_Click();
    EXPECT_TRUE(form->Ended());
    EXPECT_TRUE(QFileInfo::exists(pkg + "/Vantrel"));
}

// A signal (log-off, shutdown, kill) ends the wizard as Cancel would at that
// point, whether a box was shown before it or is open when it comes; the open
// box goes as declined, and no later question is answered unseen.
TEST_F(Wizard, ASignalEndsTheWizardAsCancelDoes)
{
    writeSetupDat();
    // Real message boxes are used, so a signal meets a box that is actually on the screen. The
    // watcher records each box that appears.
    vb::installMessageBoxes();
    QStringList onScreen;
    vb::MessageBoxService::watchBoxesOnScreen([&](const vb::MessageBoxRequest &box) { onScreen.append(box.prompt); });
    // The first run raises the signal after the Help box was answered; the second raises it while
    // a question is still open.
    for (const bool whileOpen : {false, true}) {
        SCOPED_TRACE(whileOpen ? "while the question is open" : "after Help");
        // Each run is a program of its own: the real boxes, not ended.
        vb::resetServices();
        // resetServices also drops the launcher, so it is installed again for this run.
        ShellLauncher::setInstance(launcher);
        onScreen.clear();
        testsupport::writeFile(pkg + "/Vantrel", "program");
        testsupport::writeFile(pkg + "/Vantrel-Help.htm", "page");
        auto form = load();
        form->show();
        // Once a box is on the screen it is answered OK, or the signal comes.
        QTimer atTheBox;
        // Polls until a box is both active and reported as shown, then acts once and stops
        // polling.
        QObject::connect(&atTheBox, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || onScreen.isEmpty())
                return;
            atTheBox.stop();
            if (whileOpen)
                ::raise(SIGTERM);
            else
                box->button(QMessageBox::Ok)->click();
        });
        atTheBox.start(10);
        // The wizard runs in the program's event loop, which its end leaves.
        QTimer::singleShot(0, [&] {
            if (whileOpen) {
                // Step 2 with a folder that does not exist; Next there asks a question, which the
                // signal must decline.
                form->CurrentStep = 2;
                form->txtInstallDirectory->setText("C:\\Apps\\Vantrel");
                form->cmdNext_Click();
            } else {
                form->cmdHelp_Click();
                ::raise(SIGTERM);
            }
        });
        // Exits with 1, after rejecting any open box, so a wizard that never ends fails the check
        // below instead of hanging the test.
        QTimer hang; // should the end never come, the loop still ends
        hang.setSingleShot(true);
        QObject::connect(&hang, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->reject();
            QCoreApplication::exit(1);
        });
        hang.start(10000);
        // An exit code of 0 means the wizard's end left the loop; 1 means the hang timer fired.
        EXPECT_EQ(vb::RunMessageLoop(), 0) << "the signal did not end the wizard";

        EXPECT_TRUE(form->Ended());
        // Only one box was ever shown, so no later question was raised and answered without being
        // seen.
        EXPECT_EQ(onScreen.size(), 1) << onScreen.join(" | ").toStdString();
        EXPECT_FALSE(form->tmrStep.Enabled());
        EXPECT_FALSE(form->isVisible());
        EXPECT_FALSE(QFileInfo::exists(pkg + "/Vantrel"));
        EXPECT_FALSE(QFileInfo::exists(pkg + "/Vantrel-Help.htm"));
        EXPECT_TRUE(QFileInfo::exists(pkg + "/Setup.dat"));
        // The folder was not created, which shows the open question was taken as declined.
        EXPECT_FALSE(QFileInfo::exists(setuptests::host("C:\\Apps\\Vantrel"))) << "the question was answered Yes";
    }
}

// A box that waits to be shown (raised inside a timer's handler) when the
// wizard is cancelled in the middle of a step's yield is shown, and stays on
// the screen until it is answered, before the setup ends: its end does not
// close it unseen.
TEST_F(Wizard, ABoxWaitingWhenTheWizardEndsIsShownBeforeTheEnd)
{
    writeSetupDat();
    vb::installMessageBoxes();
    QStringList onScreen;
    vb::MessageBoxService::watchBoxesOnScreen([&](const vb::MessageBoxRequest &box) { onScreen.append(box.prompt); });
    auto form = load();
    form->show();
    bool answered = false;
    QTimer atTheBox;
    // Answers any box shown on the screen with OK and notes that it was answered.
    QObject::connect(&atTheBox, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            answered = true;
            box->button(QMessageBox::Ok)->click();
        }
    });
    atTheBox.start(10);
    // Its first tick raises a box, queues a Cancel click and yields, so Cancel arrives in the
    // middle of the step.
    vb::Timer step;
    step.setInterval(1);
    bool once = false;
    step.onTimer = [&] {
        // std::exchange returns the old value, so only the first tick runs the body.
        if (std::exchange(once, true))
            return;
        vb::MsgBox("The disk is full"); // waits until the handler returns
        QTimer::singleShot(0, form->cmdCancel, &QPushButton::click);
        vb::DoEvents(); // Cancel is pressed in this yield
    };
    step.setEnabled(true);
    QTimer hang; // should the end never come, the loop still ends
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    hang.start(10000);
    EXPECT_EQ(vb::RunMessageLoop(), 0);

    EXPECT_TRUE(form->Ended());
    // The process ended once, after the yield returned, not inside it.
    EXPECT_EQ(testsupport::processEnds(), 1) << "the process ended in the yield";
    EXPECT_EQ(onScreen, QStringList{"The disk is full"});
    EXPECT_TRUE(answered) << "the box closed before it could be answered";
}

// Help shows one OK-only box with the support contact.
TEST_F(Wizard, HelpNamesTheSupportAddress)
{
    writeSetupDat();
    auto form = load();
    form->cmdHelp->click();
    ASSERT_EQ(testsupport::messageBoxes().shown().size(), 1);
    EXPECT_EQ(testsupport::messageBoxes().shown()[0].prompt, "Please contact support@kelmora.example");
    EXPECT_EQ(testsupport::messageBoxes().shown()[0].buttons, vb::vbOKOnly);
}

// A left-button release on each link label opens one page. The two requests come in label order.
TEST_F(Wizard, LinksOpenTheMakersPages)
{
    writeSetupDat();
    auto form = load("/Uninstall");
    for (QLabel *link : form->Label5) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(link, &release);
    }
    ASSERT_EQ(launcher->requests.size(), 2);
    EXPECT_EQ(launcher->requests[0].url, QUrl("https://www.kelmora.example/faq.htm"));
    EXPECT_EQ(launcher->requests[1].url, QUrl("https://www.kelmora.example/privacy_policy.htm"));
}

// A folder chosen in the browser replaces the folder text. An empty answer, as from a cancelled
// browse, leaves the text and shows no box.
TEST_F(Wizard, FolderBrowserAnswerReplacesTheFolder)
{
    writeSetupDat();
    auto form = load();
    FolderBrowser::setNextFolder("Z:\\opt\\Vantrel");
    form->Command1->click();
    EXPECT_EQ(form->txtInstallDirectory->text(), "Z:\\opt\\Vantrel");
    FolderBrowser::setNextFolder(QString());
    form->Command1_Click();
    EXPECT_EQ(form->txtInstallDirectory->text(), "Z:\\opt\\Vantrel");
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
}

} // namespace

namespace {

// Markup in the description shows as literal text, because every label without a pixmap uses the
// plain-text format.
TEST_F(Wizard, DescriptionTextsShowAsWrittenNotAsMarkup)
{
    writeSetupDat(QByteArray(kSetupDat).replace("Watches your bandwidth.", "<b>Bold</b> &amp; <a href=x>link</a>"));
    auto form = load();
    EXPECT_TRUE(form->lblStep0_Text0->text().contains("<b>Bold</b> &amp; <a href=x>link</a>"));
    for (QLabel *label : form->findChildren<QLabel *>()) {
        if (label->pixmap().isNull()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    }
}

// The font substitution is in place only while the form loads, since labels are sized at load;
// removing it afterwards keeps other tests unaffected.
TEST_F(Wizard, FolderPageCaptionsAreNotClipped)
{
    writeSetupDat();
    // The design font is found under another name on a desktop, often a wider one.
    QFont::insertSubstitution("MS Sans Serif", "DejaVu Sans");
    auto form = load();
    QFont::removeSubstitutions("MS Sans Serif");
    for (const int index : {0, 1, 6, 7}) {
        // Each folder-page caption must be at least as wide as its text measured in the
        // substituted font.
        QLabel *caption = form->Label3[index];
        EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()))
            << caption->text().toStdString();
    }
    // The feedback page's links stay inside the page, one below the other.
    const int pageWidth = vb::toPixels(5224);
    for (QLabel *link : form->Label5)
        EXPECT_LE(link->geometry().right(), pageWidth) << link->text().toStdString();
    EXPECT_GT(form->Label5[1]->y(), form->Label5[0]->geometry().bottom());
    // Each value starts where its caption ends and keeps its right edge.
    EXPECT_GT(form->Label3[4]->x(), form->Label3[6]->geometry().right());
    EXPECT_GT(form->Label3[5]->x(), form->Label3[7]->geometry().right());
    // The value label keeps the right edge of its design rectangle, even though its left edge
    // moved past its caption.
    EXPECT_EQ(form->Label3[4]->geometry().right(), twips(3120, 3220, 1740, 255).right());
}

} // namespace
