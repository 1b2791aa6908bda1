#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace setup {

class frmWizard;

// The installation description Setup.dat and the state it fills.
namespace modMyWizard {

// One "ADD REGISTRY" line: root word ("HKLM", "HKCR", "HKCU", "HKCC", "HKU"),
// key path, value name ("*" for the default value) and data, as written.
struct RegistryRow {
    QString Root;
    QString KeyPath;
    QString ValueName;
    QString Data;
};

// One line of the file list: the file in the setup's folder, its destination
// word ("SYSTEM", "LOCAL", "LOCALHELP", "START", "START\sub") and its force flag.
struct FileEntry {
    QString FileName;
    QString Destination;
    QString Force;
};

// The description state: ReadSetupDat fills it, the installation and removal
// steps read it. The program holds one and hands it to its wizard.
struct Globals {
    QString SystemDir;
    QString WindowsVersionName;
    QString ProductName;
    QString ExeName;
    QString HelpFileName;
    QString HelpFileDirectory;
    QString ApplicationVersion;
    QString ProductDescription;
    QString UninstallCloseInstructions;
    QList<RegistryRow> AddRegistry;
    QString DefaultInstallDirectory;
    QString RequiredSpaceC;
    QString RequiredSpaceLocal;
    QString RequiredSpaceTotal;
    QList<FileEntry> FileList;
    QStringList InstallTypes;
    // Set once a replacement had to wait for the next restart.
    bool RestartNeeded = false;
};

// What reading a description found besides the state it filled.
struct ReadOutcome {
    bool DefaultInstallDirectoryGiven = false;
    // The first rule of the format that the description breaks: its line
    // (counted from 1) and what is wrong; ErrorLine 0 when there is none.
    int ErrorLine = 0;
    QString Error;
};

// Reads the lines of a description into `into` (fields whose key does not
// occur keep their values). Stops at the first line that breaks the format.
ReadOutcome ParseSetupDat(const QStringList &lines, Globals &into);

// Reads SetupDir\Setup.dat into the wizard's description state and shows it
// on the wizard's folder page. A missing or broken description is reported and
// ends the program: the result is then false.
bool ReadSetupDat(frmWizard &form, Globals &state);

// The Windows system folder followed by "\".
QString GetSystemDir();

// "1.5GB", "1000MB", "2.5MB": the display text of a number of bytes.
QString ByteDisplayText(double bytes);

// A force flag read as a truth value: True or False in any letter case, or a
// number (0 false, anything else true). `ok` is false for any other text.
bool ReadFlag(const QString &flag, bool *ok = nullptr);

// What InstallFile did with one file.
enum InstallFileResult : std::int16_t {
    FileCopied = 0,    // copied
    FileSame = 1,      // the destination has the same version and length
    FileScheduled = 2, // the destination is in use: replaced at the next restart
    FileNewer = 3,     // the destination stays: the source is not newer
    FileFailed = 4,    // the copy failed; the destination is as before or gone, never half written
};

// The copying page's two bars as InstallFile drives them.
struct CopyBars {
    std::function<void(int)> FileMax; // the file bar's maximum
    std::function<void(int)> File;    // the file bar's value
    std::function<void(int)> Total;   // the total bar's value
};

// Copies one file of the installation (full Windows paths) unless the version
// policy keeps the destination; Force copies whatever the versions are. The
// total bar moves from StartPercent towards EndPercent in 50 steps; the copy
// runs in 50 equal chunks and a remainder, yielding after each. A replacement
// left for the next restart sets the state's RestartNeeded.
InstallFileResult InstallFile(const QString &Source, const QString &Destination, std::int16_t StartPercent,
                              std::int16_t EndPercent, bool Force, Globals &state, const CopyBars &Bars = {});

// The longest line a description may hold: anything longer is not a
// description (and would only stall the pages that show it).
constexpr qsizetype MaxSetupDatLine = 32768;

// The lines of a description file: CR LF, LF and CR alone all end a line.
QStringList SplitSetupDatLines(const QByteArray &bytes);

// The messages of a missing and of a broken description.
QString MissingSetupDatMessage();
QString BrokenSetupDatMessage(int line, const QString &problem);
QString SetupDatMessageTitle();

} // namespace modMyWizard
} // namespace setup
