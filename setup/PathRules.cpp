/*
 * Decides which paths the setup may touch, and does its deletes behind that check. IsPlainName
 * vets one name; plainParts and below apply it to every part after a prefix. IsOnDriveC and
 * IsInsideThePlaces combine those checks with the desktop and Programs folders, and DeleteFile and
 * RemoveFolder refuse any path outside them before touching the disk.
 */
#include "setup/PathRules.h"

#include "platform/files/Paths.h"
#include "setup/KnownFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace setup::PathRules {

namespace {

// The parts of a path after its drive or place prefix, all plain names.
bool plainParts(const QString &rest)
{
    // Both kinds of slash split, and empty parts from doubled separators are dropped, but a path
    // with no part left fails.
    const QStringList parts = QString(rest).replace('/', '\\').split('\\', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    for (const QString &part : parts) {
        if (!IsPlainName(part))
            return false;
    }
    return true;
}

bool below(const QString &path, const QString &folder)
{
    // A folder shorter than three characters, such as "" when the shell has none, matches nothing.
    if (folder.size() < 3)
        return false;
    const QString prefix = folder.endsWith('\\') ? folder : folder + '\\';
    return path.startsWith(prefix, Qt::CaseInsensitive) && plainParts(path.mid(prefix.size()));
}

} // namespace

bool IsPlainName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name) {
        if (c.unicode() < 32 || forbidden.contains(c))
            return false;
    }
    // Windows drops trailing dots and blanks, which would turn "x.." into "x".
    return !name.endsWith('.') && !name.endsWith(' ');
}

bool IsOnDriveC(const QString &path)
{
    // It needs more than three characters, so "C:\" itself is refused; the drive letter matches in
    // either case.
    return path.size() > 3 && path.left(3).compare(QLatin1String("C:\\"), Qt::CaseInsensitive) == 0 &&
           plainParts(path.mid(3));
}

bool IsInsideThePlaces(const QString &path)
{
    return IsOnDriveC(path) || below(path, SPECIAL_FOLDERS::GetSpecialFolder(CSIDL_DESKTOP)) ||
           below(path, SPECIAL_FOLDERS::GetSpecialFolder(CSIDL_PROGRAMS));
}

bool DeleteFile(const QString &path)
{
    if (!IsInsideThePlaces(path))
        return false;
    const QString host = winpath::toHost(path);
    const QFileInfo info(host);
    // A name that is neither a file nor a link is not removed; the result is then true only when
    // nothing exists there, so a folder of that name gives false.
    if (host.isEmpty() || (!info.isFile() && !info.isSymLink()))
        return !info.exists() && !info.isSymLink();
    return QFile::remove(host);
}

bool RemoveFolder(const QString &path)
{
    if (!IsInsideThePlaces(path))
        return false;
    const QString host = winpath::toHost(path);
    const QFileInfo info(host);
    if (host.isEmpty() || info.isSymLink() || !info.isDir())
        return false;
    return QDir().rmdir(host);
}

} // namespace setup::PathRules
