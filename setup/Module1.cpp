#include "setup/Module1.h"

#include "common/RunKey.h"
#include "platform/files/Paths.h"
#include "platform/files/PendingMoves.h"
#include "platform/files/RegularFile.h"
#include "platform/files/SafeWrite.h"
#include "platform/files/SystemPaths.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/VersionInfo.h"
#include "platform/shell/Shortcuts.h"
#include "setup/FullRegistry.h"

#include <QFile>

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <vector>

#include <fcntl.h>

namespace setup::Module1 {

namespace {

// MkDir: 0 done, 75 when the name exists already, another number when it failed.
int MkDir(const QString &path)
{
    const QString host = winpath::toHost(path);
    if (host.isEmpty())
        return 76;
    if (QFileInfo::exists(host))
        return 75;
    return QDir().mkdir(host) ? 0 : 76;
}

std::function<QString(const QString &)> &shortPathLookup()
{
    static std::function<QString(const QString &)> lookup;
    return lookup;
}

QString shortPathOf(const QString &path)
{
    if (path.isEmpty())
        return {};
    return shortPathLookup() ? shortPathLookup()(path) : GetShortPath(path);
}

// The package that started the setup removes its folder when the setup ends,
// so the file that is to replace another waits beside its destination.
QString stagedCopy(const QString &source, const QString &destination)
{
    const QString staged = destination + ".new";
    const QString from = winpath::toHost(source);
    const QString to = winpath::toHost(staged);
    if (from.isEmpty() || to.isEmpty())
        return {};
    // The copy replaces whatever has the name, a link included.
    if (!hostio::copyFile(QFile::encodeName(from), QFile::encodeName(to)))
        return {};
    return staged;
}

// The boot-time list of Windows 95, 98 and ME. Its first 32768 bytes, up to
// a NUL, are kept. Only a regular file is read: a link or anything else at
// the name is no list, and the new list takes its place.
void appendWinInit(const QString &line)
{
    const QString host = winpath::toHost(vb::Environ(QStringLiteral("WinDir")) + "\\WinInit.ini");
    if (host.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(host);
    QByteArray text;
    const hostio::RegularRead existing = hostio::readRegularStart(path, 32768, O_NOFOLLOW);
    if (existing.result == hostio::RegularRead::Read) {
        text = existing.bytes;
        const qsizetype nul = text.indexOf('\0');
        if (nul >= 0)
            text.truncate(nul);
        if (!text.endsWith("\r\n"))
            text += "\r\n";
    } else {
        text = "[Rename]\r\n";
    }
    text += line.toLocal8Bit() + "\r\n";
    // Written anew, never through a link at the list's name.
    hostio::replaceFile(path, text, 0600);
}

bool folderExists(const QString &path)
{
    const QString host = winpath::toHost(path);
    return !host.isEmpty() && QFileInfo(host).isDir();
}

} // namespace

bool MakeShortcut(const QString &LinkPath, const QString &Description, const QString &TargetPath,
                  const QString &Arguments, const QString &WorkingDirectory, const QString &HotKey,
                  const QString &IconLocation, std::int16_t WindowStyle)
{
    QString link = LinkPath;
    const QString ending = link.right(4).toLower();
    if (ending != QLatin1String(".lnk") && ending != QLatin1String(".url"))
        link += QStringLiteral(".lnk");
    ShellLink shortcut = CreateShortcut(link);
    shortcut.Arguments = Arguments;
    shortcut.Description = Description;
    shortcut.Hotkey = HotKey;
    shortcut.IconLocation = IconLocation;
    shortcut.TargetPath = TargetPath;
    shortcut.WindowStyle = WindowStyle;
    shortcut.WorkingDirectory = WorkingDirectory;
    return shortcut.Save();
}

bool MakePath(const QString &Path)
{
    if (folderExists(Path))
        return true;
    // From the fourth character on, so that a drive prefix such as "C:\" is skipped.
    for (int i = 3; i < Path.size(); ++i) {
        if (Path.at(i) != '\\')
            continue;
        const int result = MkDir(Path.left(i));
        if (result != 0 && result != 75)
            return false;
    }
    if (!Path.endsWith('\\')) {
        const int result = MkDir(Path);
        if (result != 0 && result != 75)
            return false;
    }
    return folderExists(Path);
}

std::int32_t HiWord(std::int32_t Value)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(Value) >> 16) & 0xFFFFu);
}

std::int32_t LoWord(std::int32_t Value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Value) & 0xFFFFu);
}

QString GetFileVersion(const QString &Path)
{
    vb::DoEvents();
    const QString shortPath = GetShortPath(Path);
    if (shortPath.isEmpty())
        return {};
    const vb::VersionInfo info = vb::VersionInfo::fromFile(winpath::toHost(shortPath));
    const QStringList parts = info.value(QStringLiteral("FileVersion")).split('.');
    if (info.isEmpty() || parts.size() != 4)
        return {};
    std::uint32_t numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).trimmed().toUInt(&ok) & 0xFFFFu;
        if (!ok)
            return {};
    }
    // The fixed file information keeps the version as two 32-bit halves.
    const auto fileVersionMS = static_cast<std::int32_t>(numbers[0] << 16 | numbers[1]);
    const auto fileVersionLS = static_cast<std::int32_t>(numbers[2] << 16 | numbers[3]);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(HiWord(fileVersionMS))
        .arg(LoWord(fileVersionMS))
        .arg(HiWord(fileVersionLS))
        .arg(LoWord(fileVersionLS));
}

QString GetShortPath(const QString &Path)
{
    const QByteArray longPath = Path.toLocal8Bit();
    std::vector<char> buffer(255, '\0');
    DWORD length = GetShortPathNameA(longPath.constData(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length > buffer.size()) {
        // A path longer than the buffer: ask again with the size the call named.
        buffer.assign(length, '\0');
        length = GetShortPathNameA(longPath.constData(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length >= buffer.size())
            return {};
    }
    return QString::fromLocal8Bit(buffer.data(), static_cast<qsizetype>(length));
}

void ReplaceOnRestart(const QString &Source, const QString &Destination)
{
    const QString shortSource = shortPathOf(Source);
    const QString shortDestination = shortPathOf(Destination);
    if (vb::Environ(QStringLiteral("OS")) == QLatin1String("Windows_NT")) {
        QString from = stagedCopy(Source, Destination);
        if (from.isEmpty())
            from = shortSource;
        MoveFileExA(from.toLocal8Bit().constData(), Destination.toLocal8Bit().constData(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT);
        return;
    }
    if (Destination != shortDestination) {
        const QString company = CompanyKey();
        const QString list = FullRegistry::ReadRegistry(HKEY_CURRENT_USER, company, SetupKeys::Rename, QString());
        FullRegistry::WriteRegistry(HKEY_CURRENT_USER, company, SetupKeys::Rename,
                                    list + "|" + shortDestination + "=" + Destination, false);
        FullRegistry::WriteRegistry(HKEY_CURRENT_USER, RunKey, SetupKeys::KLRename,
                                    "\"" + vb::App::Path() + "\\Setup.exe\" /Rename", false);
    }
    appendWinInit(shortDestination + "=" + shortSource);
}

void setShortPathLookup(std::function<QString(const QString &)> lookup) { shortPathLookup() = std::move(lookup); }

} // namespace setup::Module1
