// The installation's work: what Next does on each install page.
#include "common/Maker.h"
#include "common/Misc.h"
#include "controls/xp_progressbar/Xp_ProgressBarSetup.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/MsgBox.h"
#include "platform/runtime/Runtime.h"
#include "platform/shell/ShellExecute.h"
#include "setup/FullRegistry.h"
#include "setup/KnownFolders.h"
#include "setup/Module1.h"
#include "setup/PathRules.h"
#include "setup/UninstallLogs.h"
#include "setup/frmWizard.h"
#include "setup/modMyWizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace setup {

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// This is 0 when the path has no host form or names nothing, since QFileInfo reports 0 for a
// missing file; the byte totals below add these sizes.
qint64 sizeOf(const QString &path)
{
    const QString host = winpath::toHost(path);
    return host.isEmpty() ? 0 : QFileInfo(host).size();
}

// The root of a registry row's word, or nullopt for a word that names none.
std::optional<HKEY> rootOf(const QString &word)
{
    if (word == QLatin1String("HKLM"))
        return HKEY_LOCAL_MACHINE;
    if (word == QLatin1String("HKCR"))
        return HKEY_CLASSES_ROOT;
    if (word == QLatin1String("HKCU"))
        return HKEY_CURRENT_USER;
    if (word == QLatin1String("HKCC"))
        return HKEY_CURRENT_CONFIG;
    if (word == QLatin1String("HKU"))
        return HKEY_USERS;
    return std::nullopt;
}

// Turns a progress value into a 16-bit integer: when the conversion yields no value, a negative
// input gives 0 and any other gives 100.
std::int16_t percent(double value)
{
    const std::optional<std::int16_t> rounded = vb::ToInteger(value);
    return rounded.value_or(value < 0 ? 0 : 100);
}

// These are the destination words of the file list; None covers any other word, and such an entry
// skips the copy.
enum class Kind { None, System, Local, LocalHelp, Start, StartSub };

// The word is matched case-insensitively: "Start\Tools" gives StartSub, a bare "START" gives
// Start, and "START\" alone also gives StartSub.
Kind kindOf(const modMyWizard::FileEntry &entry)
{
    const QString word = entry.Destination.toUpper();
    if (word == QLatin1String("SYSTEM"))
        return Kind::System;
    if (word == QLatin1String("LOCAL"))
        return Kind::Local;
    if (word == QLatin1String("LOCALHELP"))
        return Kind::LocalHelp;
    if (word == QLatin1String("START"))
        return Kind::Start;
    if (word.startsWith(QLatin1String("START\\")))
        return Kind::StartSub;
    return Kind::None;
}

// The product's Start-menu folder, "" when the system has no Programs folder.
QString startMenuFolder(const QString &product)
{
    return SPECIAL_FOLDERS::PathInSpecialFolder(CSIDL_PROGRAMS, product);
}

} // namespace

// This is empty for Kind::None, and for the Start kinds when the system has no Programs folder.
// For "START\Tools" the part after the first backslash is appended, giving the product's Start
// folder plus "\Tools". Install and the log rewriting both treat "" as leaving a file uncopied.
QString frmWizard::FolderOf(const modMyWizard::FileEntry &entry) const
{
    const QString start = startMenuFolder(g_.ProductName);
    switch (kindOf(entry)) {
    case Kind::System:
        return g_.SystemDir;
    case Kind::Local:
        return InstallDir;
    case Kind::LocalHelp:
        return InstallDir + g_.HelpFileDirectory;
    case Kind::Start:
        return start;
    case Kind::StartSub:
        return start.isEmpty() ? start : start + "\\" + entry.Destination.mid(entry.Destination.indexOf('\\') + 1);
    case Kind::None:
        break;
    }
    return {};
}

// Does the work for the wizard page with this number. The result is false when the install fails
// or when the number has no work here (3 and any unlisted number).
bool frmWizard::InstallStep(std::int16_t step)
{
    switch (step) {
    case 0:
        // The agreement page enables Next again once its box is ticked.
        cmdNext->setEnabled(false);
        return true;
    case 1:
        // Any installation type but the first (index 0) stops here so the folder page is shown;
        // the first skips that page.
        if (cmbInstallationType->currentIndex() != 0)
            return true;
        // Auto-Installation goes on with the proposed folder at once.
        CurrentStep = 2;
        return InstallStep(2);
    case 2:
        return Install();
    case 4:
        FinishOptions();
        return true;
    default:
        return false;
    }
}

// Checks the folder, copies every listed file with progress, writes the registry rows, rewrites
// the uninstall logs, makes the shortcuts and fills in the finish page. It returns false on a
// refused folder, on a missing package file, or when Cancel ends the program.
bool frmWizard::Install()
{
    InstallDir = txtInstallDirectory->text();
    // Only one trailing backslash is dropped, so "C:\" becomes "C:" and fails the length check
    // below.
    if (InstallDir.endsWith('\\'))
        InstallDir.chop(1);
    // Only the "X:\..." form passes; a UNC path or a bare "D:" is refused here, before the drive-C
    // rule is applied.
    if (InstallDir.size() < 3 || InstallDir.mid(1, 2) != QLatin1String(":\\")) {
        vb::MsgBox(QStringLiteral("Please specify a drive for this software to be installed on."), vb::vbOKOnly);
        return false;
    }
    // Programs live on drive C:, in a folder of their own.
    if (!PathRules::IsOnDriveC(InstallDir)) {
        vb::MsgBox("The folder " + InstallDir + " cannot be used." + kCRLF + kCRLF +
                       "Please choose a folder on drive C: (not the drive itself) whose name holds no \"..\" and no "
                       "wildcards.",
                   vb::vbExclamation + vb::vbOKOnly, QStringLiteral("Drive Access Problem"));
        return false;
    }
    // Installing into the setup's own folder would delete each file after "copying" it onto itself.
    if (winpath::toHost(InstallDir) == winpath::toHost(SetupDir)) {
        vb::MsgBox("The folder " + InstallDir + " holds this setup program. Please choose another folder.",
                   vb::vbExclamation + vb::vbOKOnly, QStringLiteral("Drive Access Problem"));
        return false;
    }
    const QString helpFolder = InstallDir + g_.HelpFileDirectory;
    if (!winfile::DirExists(InstallDir)) {
        if (vb::MsgBox("The Folder " + InstallDir + " does not exist. Would you like to create it?", vb::vbYesNo,
                       QStringLiteral("Create Directory")) == vb::vbNo)
            return false;
        // MakePath creates every missing part, so this makes the install folder and its help
        // folder together.
        if (!Module1::MakePath(helpFolder)) {
            vb::MsgBox("The folder " + InstallDir + " cannot be created. Please choose another folder.",
                       vb::vbCritical + vb::vbOKOnly, QStringLiteral("Drive Access Problem"));
            return false;
        }
    }
    // When the install folder already existed the help folder is still made; a failure here is not
    // reported.
    if (!winfile::DirExists(helpFolder))
        Module1::MakePath(helpFolder);

    CurrentStep = 3;

    const QString startFolder = startMenuFolder(g_.ProductName);
    // A failure is only reported and the setup goes on; the shortcut steps below test startFolder
    // again.
    if (startFolder.isEmpty() || !PathRules::IsInsideThePlaces(startFolder) || !Module1::MakePath(startFolder))
        vb::MsgBox(QStringLiteral("Could not create Start Menu folder."), vb::vbOKOnly);

    const QList<modMyWizard::FileEntry> &files = g_.FileList;
    // The first pass sums the package sizes, the two setup files included, before any file is
    // copied, so a missing file ends the setup with nothing copied.
    double total = 0;
    for (const modMyWizard::FileEntry &entry : files) {
        const QString source = SetupDir + "\\" + entry.FileName;
        const QString host = winpath::toHost(source);
        if (host.isEmpty() || !QFileInfo(host).isFile()) {
            vb::MsgBox("Cannot find " + entry.FileName + "." + kCRLF + kCRLF +
                           "Please download the newest version from " + Maker::HomePage() + ", or run the main exe.",
                       vb::vbOKOnly);
            Unload();
            return false;
        }
        total += static_cast<double>(QFileInfo(host).size());
    }
    total += static_cast<double>(sizeOf(SetupDir + "\\Setup.exe") + sizeOf(SetupDir + "\\Setup.dat"));
    // This keeps the percent divisions below from dividing by zero when every size is 0.
    if (total <= 0)
        total = 1;

    modMyWizard::CopyBars bars;
    // The comma operator sets the file bar's minimum and then its maximum.
    bars.FileMax = [this](int max) { Xp_ProgressBar1->setMin(0), Xp_ProgressBar1->setMax(max); };
    bars.File = [this](int value) { Xp_ProgressBar1->setValue(value); };
    bars.Total = [this](int value) { Xp_ProgressBar2->setValue(value); };
    // Gives the total bar's percent span for a file of this size, starting at the bar's current
    // value. Example: with a total of 2,000,000 bytes, the bar at 10 and a size of 500,000, the
    // span is 10 to 35.
    auto range = [&](qint64 size) {
        const int start = Xp_ProgressBar2->Value();
        return std::pair<std::int16_t, std::int16_t>(percent(start), percent(start + size / total * 100));
    };

    const int last = static_cast<int>(files.size()) - 1;
    // This counts the entries plus one: 3 entries give " of 4", and the two setup files then show
    // as 3 and 4.
    const QString ofTotal = " of " + QString::number(last + 2);
    double copied = 0;
    for (int i = 0; i <= last; ++i) {
        const modMyWizard::FileEntry &entry = files.at(i);
        const QString source = SetupDir + "\\" + entry.FileName;
        const qint64 size = sizeOf(source);
        // Bytes are counted before the copy, so skipped and failed files still advance the bar.
        copied += static_cast<double>(size);
        const Kind kind = kindOf(entry);
        modMyWizard::InstallFileResult result = modMyWizard::FileCopied;
        const QString folder = FolderOf(entry);
        // A file whose folder cannot be found (no Start menu) is not copied and stays in the package.
        const bool noFolder = kind != Kind::None && folder.isEmpty();
        if (kind != Kind::None && !noFolder) {
            // The system folder is joined without a separator, as it also is in StartRegistration.
            const QString destination = kind == Kind::System ? folder + entry.FileName : folder + "\\" + entry.FileName;
            // Nothing is written outside the places the setup installs into.
            const bool allowed = PathRules::IsInsideThePlaces(destination);
            // A Start subfolder that cannot be made is reported, but the copy is still tried when
            // the path is allowed.
            if (kind == Kind::StartSub && (!allowed || !Module1::MakePath(folder)))
                vb::MsgBox(QStringLiteral("Could not create Special Start Menu folder."), vb::vbOKOnly);
            Label3[9]->setText("Copying file:  " + entry.FileName + " to " + folder);
            const auto [start, end] = range(size);
            // A disallowed destination counts as failed, so the file is reported and kept in the
            // package.
            result = allowed ? modMyWizard::InstallFile(source, destination, start, end,
                                                        modMyWizard::ReadFlag(entry.Force), g_, bars)
                             : modMyWizard::FileFailed;
            // Cancel may have ended the program while the copy yielded.
            if (ended_)
                return false;
            if (result == modMyWizard::FileFailed)
                vb::MsgBox("The file " + entry.FileName + " could not be copied to " + folder + "." + kCRLF + kCRLF +
                               "It stays in " + SetupDir + ", so that the installation can be run again.",
                           vb::vbExclamation + vb::vbOKOnly);
            // Copied system files are registered; the shared-use count under SharedDLLs is raised
            // whatever the copy result.
            if (kind == Kind::System) {
                if (result == modMyWizard::FileCopied)
                    StartRegistration(destination);
                const std::uint32_t uses =
                    FullRegistry::ReadRegistryNumber(HKEY_LOCAL_MACHINE, SetupKeys::SharedDLLs, destination);
                FullRegistry::WriteRegistry(HKEY_LOCAL_MACHINE, SetupKeys::SharedDLLs, destination,
                                            QString::number(uses + 1), true);
            } else if (kind == Kind::Local && entry.FileName.right(3).toUpper() == QLatin1String("DLL")) {
                StartRegistration(destination);
            }
        }
        // The package copy is deleted only when the file was installed: scheduled and failed files
        // stay so the setup can be rerun, and Start-menu files and files without a folder always
        // stay.
        const bool keep = result == modMyWizard::FileScheduled || result == modMyWizard::FileFailed ||
                          kind == Kind::Start || kind == Kind::StartSub || noFolder;
        if (!keep)
            SafeKill(source);
        Label3[10]->setText("Total Progress " + QString::number(i) + ofTotal);
        Xp_ProgressBar2->setValue(static_cast<int>(copied / total * 100));
        // DoEvents lets Cancel run, which may set ended_.
        vb::DoEvents();
        if (ended_)
            return false;
    }

    // The uninstaller runs from the installation's own copy of the setup. The
    // copy takes the old one's place only once it is whole, so the product
    // that the uninstall entry names stays removable at every moment of a
    // reinstall: the old copy is not deleted first.
    const char *setupFiles[] = {"Setup.exe", "Setup.dat"};
    for (int k = 0; k < 2; ++k) {
        const QString name = QString::fromLatin1(setupFiles[k]);
        Label3[9]->setText("Copying file:  " + name + " to " + InstallDir);
        const auto [start, end] = range(sizeOf(SetupDir + "\\" + name));
        // These copies are forced, and their result is not checked.
        modMyWizard::InstallFile(SetupDir + "\\" + name, InstallDir + "\\" + name, start, end, true, g_, bars);
        if (ended_)
            return false;
        Label3[10]->setText("Total Progress " + QString::number(last + 2 + k - 1) + ofTotal);
    }
    Xp_ProgressBar2->setValue(static_cast<int>(vb::RoundHalfEven(copied / total * 100)));

    std::optional<HKEY> root;
    // A row whose root word is not recognized uses the root of the last row that named one, and
    // rows before any named root are skipped. Example: rows with HKCU, then a blank word, then
    // HKLM write the blank row under HKCU.
    for (const modMyWizard::RegistryRow &row : g_.AddRegistry) {
        if (const std::optional<HKEY> named = rootOf(row.Root))
            root = named;
        if (root)
            FullRegistry::WriteRegistry(*root, row.KeyPath, row.ValueName, row.Data, false);
    }

    // This is read before the install folder is written; a value that is not on drive C: leaves
    // the logs alone below.
    const QString uninstallInfo = FullRegistry::ReadRegistry(HKEY_LOCAL_MACHINE, ProductSettingsKey(g_.ProductName),
                                                             SetupKeys::UninstallInfo, QString());
    FullRegistry::WriteRegistry(HKEY_LOCAL_MACHINE, ProductSettingsKey(g_.ProductName), SetupKeys::InstallDirectory,
                                InstallDir, false);
    // The package's logs are rewritten only where the setup may write.
    if (!uninstallInfo.isEmpty() && PathRules::IsOnDriveC(uninstallInfo)) {
        UninstallLogs::RewriteFolder(uninstallInfo, g_.FileList, [this](const modMyWizard::FileEntry &entry) {
            const QString folder = FolderOf(entry);
            // Adds the backslash that Rewrite needs between folder and name; "" stays "", so that
            // entry is not rewritten.
            return folder.isEmpty() || folder.endsWith('\\') ? folder : folder + '\\';
        });
    }

    const QString program = InstallDir + "\\" + g_.ExeName;
    // Both shortcuts are tried and each failure is reported on its own; the help shortcut takes
    // the program's icon at index 1.
    if (startFolder.isEmpty() || !Module1::MakeShortcut(startFolder + "\\" + g_.ProductName, g_.ProductDescription,
                                                        program, QString(), InstallDir, QString(), program, 1))
        vb::MsgBox(QStringLiteral("Could not create Start Menu shorcut."), vb::vbOKOnly);
    if (startFolder.isEmpty() ||
        !Module1::MakeShortcut(startFolder + "\\" + g_.ProductName + " Help", "Help for " + g_.ProductName,
                               InstallDir + "\\" + g_.HelpFileName, QString(), helpFolder, QString(), program + ",1",
                               1))
        vb::MsgBox(QStringLiteral("Could not create Start Menu shorcut."), vb::vbOKOnly);

    // The uninstall command points at the installed copy of Setup.exe, quoted so that a folder
    // name with blanks works.
    FullRegistry::WriteRegistry(HKEY_LOCAL_MACHINE, SetupKeys::UninstallEntry(g_.ProductName),
                                SetupKeys::UninstallString, "\"" + InstallDir + "\\Setup.exe\" /Uninstall", false);

    Label1[1]->setText("Thank you for your support," + kCRLF + "Kelmora");
    const bool restart = g_.RestartNeeded;
    Label1[0]->setText(restart ? QStringLiteral("You must restart your computer to complete the installation.")
                               : "The installation of " + g_.ProductName + " is complete.");
    // After a needed restart only the desktop option shows; FinishOptions ignores hidden boxes
    // even though all three are ticked below.
    Check2[0]->setVisible(!restart);
    Check2[1]->setVisible(!restart);
    Check2[2]->setVisible(true);
    Check2[0]->setText("&Start " + g_.ProductName + " now.");
    Check2[1]->setText("Show " + g_.ProductName + " &Help now.");
    for (QCheckBox *option : Check2)
        option->setChecked(true);
    return true;
}

// Runs regsvr32 from the system folder silently on the quoted path, without waiting; its result is
// not checked.
void frmWizard::StartRegistration(const QString &path)
{
    // No registration program exists on this system: the start fails quietly.
    ShellExecuteA(this, QStringLiteral("Open"), g_.SystemDir + "regsvr32", "/s \"" + path + "\"", QString(),
                  SW_SHOWNOACTIVATE);
}

void frmWizard::FinishOptions()
{
    // An option acts only when it is ticked and shown, so the boxes hidden for a restart do
    // nothing.
    auto acts = [](QCheckBox *option) { return option->isChecked() && !option->isHidden(); };
    if (acts(Check2[0]))
        ShellExecuteA(this, QStringLiteral("Open"), InstallDir + "\\" + g_.ExeName, QString(), InstallDir,
                      SW_SHOWNORMAL);
    if (acts(Check2[1]))
        ShellExecuteA(this, QStringLiteral("Open"), InstallDir + "\\" + g_.HelpFileName, QString(),
                      g_.HelpFileDirectory, SW_SHOWNORMAL);
    // Without a desktop folder there is no desktop icon to make; like any
    // failure of this option, that is not reported.
    const QString desktopShortcut = SPECIAL_FOLDERS::PathInSpecialFolder(CSIDL_DESKTOP, g_.ProductName);
    if (acts(Check2[2]) && !desktopShortcut.isEmpty()) {
        const QString program = InstallDir + "\\" + g_.ExeName;
        Module1::MakeShortcut(desktopShortcut, g_.ProductDescription, program, QString(), InstallDir, QString(),
                              program, 1);
    }
}

} // namespace setup
