/*
 * Reads the installation description Setup.dat into the shared Globals state and shows what it
 * found on the wizard's folder page. ReadSetupDat drives the whole path: it fills the system
 * folder and Windows version, reads the file's bytes, cuts them into lines with SplitSetupDatLines
 * and hands them to ParseSetupDat. The parser stops at the first line that breaks a rule and
 * returns that line, counted from 1, and the reason. ReadSetupDat then shows a message and ends
 * the form. Byte counts become display text through ByteDisplayText, and the file list carries
 * each entry's flag as text.
 */
#include "setup/modMyWizard.h"

#include "common/Misc.h"
#include "platform/files/Paths.h"
#include "platform/files/SystemPaths.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/MsgBox.h"
#include "setup/FullRegistry.h"
#include "setup/KnownFolders.h"
#include "setup/PathRules.h"
#include "setup/frmWizard.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <cmath>
#include <cstring>
#include <optional>

namespace setup::modMyWizard {

namespace {

// Spaces removed at both ends (tabs and other blanks stay, as the format says).
QString trimSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only ' ' is stripped: "  a b " stops at begin 2 and end 5, giving "a b". Text of spaces
    // alone makes begin reach end, so the second loop never runs and the result is "".
    while (begin < end && text.at(begin) == ' ')
        ++begin;
    while (end > begin && text.at(end - 1) == ' ')
        --end;
    return text.mid(begin, end - begin);
}

// The leading number of a byte count; spaces inside it are skipped.
double byteCount(const QString &value) { return vb::Val(QString(value).remove(' ')); }

bool driveExists(const QString &folder)
{
    // An empty folder or one not starting with a letter, such as a "\\server" path, gives false.
    // Otherwise its first letter, upper-cased with ":", is looked up case-insensitively in the
    // system's drive list.
    if (folder.isEmpty() || !folder.at(0).isLetter())
        return false;
    const QString drive = folder.left(1).toUpper() + ':';
    return winpath::drives().contains(drive, Qt::CaseInsensitive);
}

const QString kCRLF = QStringLiteral("\r\n");

// One of the setup's own files beside it: its program (Setup.exe, which is the
// program Setup on this system, or the running program by its own name) or its
// description. Installed, and deleted from beside the setup, as a file of the
// product, it would leave the installation without its uninstaller.
bool isSetupFile(const QString &name)
{
    QString bare = name;
    // The ".exe" ending is dropped first, so "SETUP.EXE" matches "Setup" and "setup.dat.exe"
    // matches "Setup.dat".
    if (bare.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        bare.chop(4);
    for (const QString &own : {QStringLiteral("Setup"), QStringLiteral("Setup.dat"), vb::App::EXEName()}) {
        // The running program's name is skipped when empty, so an empty name can never match.
        if (!own.isEmpty() && bare.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QString GetSystemDir()
{
    char buffer[260] = {};
    // GetSystemDirectoryA returns the size it needs when the buffer is too small, so a result of
    // 260 or more means the path did not fit. "\" alone is returned then, never a cut-off folder.
    if (GetSystemDirectoryA(buffer, sizeof buffer) >= sizeof buffer)
        return QStringLiteral("\\");
    // strnlen is bounded by the buffer. The path is read in the local 8-bit code page before the
    // trailing "\" is added.
    return QString::fromLocal8Bit(buffer, static_cast<qsizetype>(::strnlen(buffer, sizeof buffer))) + '\\';
}

namespace {
// Beyond 15 digits a double holds no more decimal digits: the shortest text
// that reads back as the same number, padded with zeros, not its binary tail.
QString shortestText(double value)
{
    if (std::fabs(value) < 1e15)
        return vb::NumText(value);
    // With 'f' and the shortest precision, 1e20 prints as "100000000000000000000" rather than in
    // exponent form.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}
} // namespace

QString ByteDisplayText(double bytes)
{
    // 1,500,000,000 bytes give g = 1.5 and "1.5GB". Exactly 1,000,000,000 gives g = 1, which is
    // not above 1, so the text is "1000MB". Both forms round half to even at two decimals.
    const double g = bytes / 1000000000.0;
    if (g > 1)
        return shortestText(vb::RoundHalfEven(g, 2)) + "GB";
    return shortestText(vb::RoundHalfEven(bytes / 1000000.0, 2)) + "MB";
}

QStringList SplitSetupDatLines(const QByteArray &bytes)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    // "a\r\nb\rc\n" yields "a", "b" and "c". A final terminator adds no empty line, but "a\n\nb"
    // keeps an empty line in the middle.
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines.append(QString::fromLocal8Bit(bytes.mid(start, i - start)));
        // CR followed by LF is one terminator, so Windows files produce no empty line between
        // their lines.
        if (c == '\r' && i + 1 < size && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    // Text after the last terminator is still a line.
    if (start < size)
        lines.append(QString::fromLocal8Bit(bytes.mid(start)));
    return lines;
}

bool ReadFlag(const QString &flag, bool *ok)
{
    const std::optional<bool> value = vb::ToBoolean(flag);
    if (ok)
        *ok = value.has_value();
    // Unreadable text reads as false, and `ok` may be null when the caller does not ask.
    return value.value_or(false);
}

QString SetupDatMessageTitle() { return QStringLiteral("Kelmora Installation Wizard"); }

QString MissingSetupDatMessage()
{
    return QStringLiteral("The Installation Wizard cannot find the 'Setup.dat' file. Please locate it and place it in "
                          "the same directory as the 'Setup.exe'.");
}

QString BrokenSetupDatMessage(int line, const QString &problem)
{
    return "The installation description 'Setup.dat' cannot be used." + kCRLF + kCRLF + "Line " +
           QString::number(line) + ": " + problem + kCRLF + kCRLF + "Nothing has been installed.";
}

ReadOutcome ParseSetupDat(const QStringList &lines, Globals &into)
{
    ReadOutcome outcome;
    // The loop index counts from 0, so the line number is index + 1. A non-zero ErrorLine is how
    // callers tell failure from success.
    auto fail = [&outcome](qsizetype index, const QString &problem) {
        outcome.ErrorLine = static_cast<int>(index) + 1;
        outcome.Error = problem;
        return outcome;
    };
    double bytesC = 0;
    double bytesLocal = 0;

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // The length is checked before any parsing, so an over-long line fails even if its key
        // would be ignored.
        if (line.size() > MaxSetupDatLine)
            return fail(i, "the line is " + QString::number(line.size()) +
                               " characters long; a line may hold at most " + QString::number(MaxSetupDatLine) + ".");
        const qsizetype eq = line.indexOf('=');
        // Only lines with "=" have their key trimmed and upper-cased, so "Product Name = X"
        // matches. A line without "=" must equal a key exactly, as "<FILE LIST>" does. Unknown
        // keys are ignored.
        const QString key = eq >= 0 ? trimSpaces(line.left(eq)).toUpper() : line;
        const QString value = eq >= 0 ? trimSpaces(line.mid(eq + 1)) : QString();

        if (key == QLatin1String("PRODUCT NAME")) {
            // The name becomes a folder, shortcut and registry key name.
            if (!PathRules::IsPlainName(value))
                return fail(i, "the product name \"" + value +
                                   "\" must be a plain name, without \"\\\", \"/\", \":\" or wildcards.");
            into.ProductName = value;
        } else if (key == QLatin1String("EXE NAME")) {
            into.ExeName = value;
        } else if (key == QLatin1String("HELP FILE NAME")) {
            into.HelpFileName = value;
        } else if (key == QLatin1String("HELP FILE DIRECTORY")) {
            // Appended to the installation folder: "\" and a folder inside it.
            if (!value.isEmpty() && !(value.startsWith('\\') && PathRules::IsOnDriveC("C:" + value)))
                return fail(i,
                            "the help folder \"" + value +
                                "\" must be a folder inside the installation folder, written as \"\\\" and its name.");
            into.HelpFileDirectory = value;
        } else if (key == QLatin1String("APPLICATION VERSION")) {
            into.ApplicationVersion = value;
        } else if (key == QLatin1String("PRODUCT DESCRIPTION")) {
            into.ProductDescription = value;
        } else if (key == QLatin1String("UNINSTALL CLOSE INSTRUCTIONS")) {
            into.UninstallCloseInstructions = value;
        } else if (key == QLatin1String("ADD REGISTRY")) {
            const QStringList fields = value.split('|');
            // Fields beyond the fourth are ignored. With fewer than four the line fails, so
            // "HKLM|Software|Name" reports 3.
            if (fields.size() < 4)
                return fail(i, "\"ADD REGISTRY\" needs four fields separated by \"|\" (root, key, value name and "
                               "data); this line has " +
                                   QString::number(fields.size()) + ".");
            into.AddRegistry.append({fields.at(0), fields.at(1), fields.at(2), fields.at(3)});
        } else if (key == QLatin1String("DEFAULT INSTALL DIRECTORY")) {
            // The earlier folder is looked up under the product name read so far. A PRODUCT NAME
            // line placed after this one is not used for the lookup.
            const QString earlier = FullRegistry::ReadRegistry(HKEY_LOCAL_MACHINE, ProductSettingsKey(into.ProductName),
                                                               SetupKeys::InstallDirectory, QString());
            QString folder = value;
            // A folder recorded by an earlier installation wins, and "{progfiles}" is replaced
            // only when none was recorded.
            if (!earlier.isEmpty())
                folder = earlier;
            else if (value.contains(QLatin1String("{progfiles}")))
                folder.replace(QLatin1String("{progfiles}"), SPECIAL_FOLDERS::ProgramFilesFolder());
            if (!driveExists(folder))
                return fail(i, "the default installation folder \"" + folder +
                                   "\" is not on a drive that exists on this computer.");
            into.DefaultInstallDirectory = folder;
            // This tells ReadSetupDat to put the folder on the page.
            outcome.DefaultInstallDirectoryGiven = true;
        } else if (key == QLatin1String("REQUIRED SPACE ON C:")) {
            // The count is kept for the total. A repeated key replaces the earlier count.
            bytesC = byteCount(value);
            if (!std::isfinite(bytesC))
                return fail(i, "the required space \"" + value + "\" is not a number of bytes.");
            into.RequiredSpaceC = ByteDisplayText(bytesC);
        } else if (key == QLatin1String("REQUIRED SPACE ON LOCAL:")) {
            bytesLocal = byteCount(value);
            if (!std::isfinite(bytesLocal))
                return fail(i, "the required space \"" + value + "\" is not a number of bytes.");
            into.RequiredSpaceLocal = ByteDisplayText(bytesLocal);
        } else if (key == QLatin1String("<FILE LIST>")) {
            // The flag carries over between lines. After "SYSTEM = a.dll = True", the line "LOCAL
            // = b.exe" also takes True, but the first entry must give one.
            QString flag;
            // The inner loop advances the same index, so the outer loop resumes after "<END FILE
            // LIST>". Without that marker, the list takes the rest of the file.
            for (++i; i < lines.size(); ++i) {
                const QString &entry = lines.at(i);
                if (trimSpaces(entry) == QLatin1String("<END FILE LIST>"))
                    break;
                if (entry.size() > MaxSetupDatLine)
                    return fail(i, "the line is " + QString::number(entry.size()) +
                                       " characters long; a line may hold at most " + QString::number(MaxSetupDatLine) +
                                       ".");
                const QStringList parts = entry.split('=');
                if (parts.size() < 2)
                    return fail(i, "a line of the file list must read destination = file name = flag; this line "
                                   "has no \"=\".");
                if (parts.size() == 3) {
                    flag = trimSpaces(parts.at(2));
                    if (flag.isEmpty())
                        return fail(i, "the flag after the second \"=\" is empty; write True or False.");
                }
                if (flag.isEmpty())
                    return fail(i, "the first line of the file list must end with its flag (= True or = False).");
                bool readable = false;
                // Only readability is tested here. The entry stores the flag as written and is
                // read later.
                ReadFlag(flag, &readable);
                if (!readable)
                    return fail(i, "the flag \"" + flag + "\" is neither True, False nor a number.");
                const QString name = trimSpaces(parts.at(1));
                const QString word = trimSpaces(parts.at(0));
                // The name is looked for beside the setup and deleted there.
                if (!PathRules::IsPlainName(name))
                    return fail(i, "the file name \"" + name +
                                       "\" must be a plain file name, without a folder, a drive or wildcards.");
                if (isSetupFile(name))
                    return fail(i, "the file name \"" + name +
                                       "\" is one of the setup's own files (Setup.exe, Setup.dat), which it installs "
                                       "by itself; the file list names the product's files only.");
                // For "START\Games" only "Games" is checked. A destination word without "\" is not
                // checked here.
                const qsizetype cut = word.indexOf('\\');
                if (cut >= 0 && word.left(cut).toUpper() == QLatin1String("START") &&
                    !PathRules::IsPlainName(word.mid(cut + 1)))
                    return fail(i, "the Start menu folder \"" + word.mid(cut + 1) +
                                       "\" must be a plain folder name, without \"\\\", \"..\" or wildcards.");
                into.FileList.append({name, word, flag});
            }
        }
    }
    // The total is set even when neither space key occurs. Both counts are then 0.
    into.RequiredSpaceTotal = ByteDisplayText(bytesC + bytesLocal);
    return outcome;
}

bool ReadSetupDat(frmWizard &form, Globals &state)
{
    // These two fields are filled before the file is looked for, so they hold values even when
    // reading fails.
    state.SystemDir = GetSystemDir();
    state.WindowsVersionName = GetWindowsVersion();

    const QString path = form.SetupDir + "\\Setup.dat";
    const QString host = winpath::toHost(path);
    QFile file(host);
    // A path that cannot be mapped to the host (empty) is reported the same way as a missing file.
    if (host.isEmpty() || !QFileInfo(host).isFile() || !file.open(QIODevice::ReadOnly)) {
        vb::MsgBox(MissingSetupDatMessage(), vb::vbCritical + vb::vbOKOnly, SetupDatMessageTitle());
        form.End();
        return false;
    }
    // The whole file is read at once. Line length is limited by the parser, not here.
    const QStringList lines = SplitSetupDatLines(file.readAll());
    file.close();

    const ReadOutcome outcome = ParseSetupDat(lines, state);
    if (outcome.ErrorLine > 0) {
        vb::MsgBox(BrokenSetupDatMessage(outcome.ErrorLine, outcome.Error), vb::vbCritical + vb::vbOKOnly,
                   SetupDatMessageTitle());
        form.End();
        return false;
    }

    if (outcome.DefaultInstallDirectoryGiven) {
        // The folder cannot be empty here: driveExists rejected any folder without a leading
        // letter.
        form.SelectDrive(state.DefaultInstallDirectory.at(0));
        form.txtInstallDirectory->setText(state.DefaultInstallDirectory);
    }
    // Without the key the label keeps the text it already has. Label3[5] shows drive C and
    // Label3[4] shows the local drive.
    if (!state.RequiredSpaceC.isEmpty())
        form.Label3[5]->setText(state.RequiredSpaceC);
    if (!state.RequiredSpaceLocal.isEmpty())
        form.Label3[4]->setText(state.RequiredSpaceLocal);

    state.InstallTypes = {QStringLiteral("Auto-Installation"), QStringLiteral("Userdefined Installation"),
                          QStringLiteral("Installation for Advanced Users")};
    form.cmbInstallationType->addItems(state.InstallTypes);
    // The first type, automatic installation, is the preselected choice.
    form.cmbInstallationType->setCurrentIndex(0);
    return true;
}

} // namespace setup::modMyWizard
