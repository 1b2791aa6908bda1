/*
 * Wraps the shell's folder lookups: GetSpecialFolder refuses paths of 256 bytes or more, and
 * ProgramFilesFolder and PathInSpecialFolder build on it, so their callers get "" or the fallback
 * for a folder that is missing or too long.
 */
#include "setup/KnownFolders.h"

#include "platform/files/SystemPaths.h"

#include <QByteArray>

#include <cstring>

namespace setup::SPECIAL_FOLDERS {

QString GetTempDir()
{
    char buffer[100] = {};
    // A result of at least the buffer size is the length the path would need, so a path that did
    // not fit gives "".
    if (GetTempPathA(sizeof buffer, buffer) >= sizeof buffer)
        return {};
    return QString::fromLocal8Bit(buffer, static_cast<qsizetype>(::strnlen(buffer, sizeof buffer)));
}

QString GetSpecialFolder(std::int32_t Folder)
{
    // A path longer than the shell's 256-character buffer cannot be returned.
    const QString path = ShellFolderPath(Folder);
    return path.toLocal8Bit().size() < 256 ? path : QString();
}

QString ProgramFilesFolder()
{
    const QString folder = GetSpecialFolder(CSIDL_PROGRAM_FILES);
    return folder.isEmpty() ? QStringLiteral("C:\\Program Files") : folder;
}

QString PathInSpecialFolder(std::int32_t Folder, const QString &Name)
{
    return PathInShellFolder(GetSpecialFolder(Folder), Name);
}

} // namespace setup::SPECIAL_FOLDERS
