#include "setup/KnownFolders.h"

#include "platform/files/SystemPaths.h"

#include <QByteArray>

#include <cstring>

namespace setup::SPECIAL_FOLDERS {

QString GetTempDir()
{
    char buffer[100] = {};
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

} // namespace setup::SPECIAL_FOLDERS
