#pragma once

#include <QString>
#include <QStringList>

// The Windows path namespace on the host. Drive C: is <root>/drive_c, Z: is
// the host's "/"; "\" separates parts; names match without regard to letter
// case; a name X.exe finds the host executable X; a shortcut X.lnk is the
// freedesktop entry X.desktop. Only this module turns paths into host paths.
namespace winpath {

// The drive letters that exist, in order ("C:", "Z:").
QStringList drives();
// Host folder of a drive ("C:" or "c"), empty when there is no such drive.
QString driveHostFolder(const QString &drive);

// Host path for a Windows path. Each existing part is matched without regard
// to letter case; parts that do not exist keep the case given. A relative path
// is taken relative to the host's current folder. ".." stops at a drive's root,
// so a drive's path never leaves its host folder. Empty when the path has no
// host form: an unknown drive, a network path, a NUL in the path.
QString toHost(const QString &windowsPath);
// Windows form of a host path (C:\... inside the root's drive_c, else Z:\...).
QString fromHost(const QString &hostPath);

// The last part of a Windows path, and everything before its last "\".
QString fileName(const QString &windowsPath);
QString parentOf(const QString &windowsPath);

} // namespace winpath
