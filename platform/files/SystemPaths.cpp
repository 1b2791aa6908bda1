/*
 * Answers the kernel's path and disk-space calls from the host: Windows paths map to host folders
 * through winpath, and copyOut gives string answers the calls' buffer rule. The system and temp
 * folders are made on the host before they are named.
 */
#include "platform/files/SystemPaths.h"

#include "platform/files/Paths.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <cstring>

namespace {

// Example: "C:\Windows\Temp\" is 16 bytes, so needed is 17; a 16-byte buffer gets nothing and 17
// back, while a 17-byte one gets the copy with its NUL and 16 back.
DWORD copyOut(const QString &text, char *buffer, DWORD size)
{
    const QByteArray bytes = text.toLocal8Bit();
    const DWORD needed = static_cast<DWORD>(bytes.size()) + 1;
    if (!buffer || size < needed)
        return needed;
    std::memcpy(buffer, bytes.constData(), needed);
    return needed - 1;
}

// A failed mkpath is ignored: the Windows name comes back either way, and a path with no host
// folder makes nothing.
QString existingFolder(const QString &windowsPath)
{
    const QString host = winpath::toHost(windowsPath);
    if (!host.isEmpty())
        QDir().mkpath(host);
    return windowsPath;
}

constexpr DWORD kBytesPerSector = 512;
constexpr DWORD kSectorsPerCluster = 8;

// One cluster is 4096 bytes: 10000 bytes give 2, a negative count gives 0, and the count stops at
// the DWORD maximum.
DWORD clusters(qint64 bytes)
{
    const qint64 count = std::max<qint64>(0, bytes) / (kBytesPerSector * kSectorsPerCluster);
    return static_cast<DWORD>(std::min<qint64>(count, 0xFFFFFFFFLL));
}

} // namespace

DWORD GetSystemDirectoryA(char *lpBuffer, DWORD uSize)
{
    return copyOut(existingFolder(QStringLiteral("C:\\Windows\\System32")), lpBuffer, uSize);
}

DWORD GetTempPathA(DWORD nBufferLength, char *lpBuffer)
{
    existingFolder(QStringLiteral("C:\\Windows\\Temp"));
    return copyOut(QStringLiteral("C:\\Windows\\Temp\\"), lpBuffer, nBufferLength);
}

DWORD GetShortPathNameA(const char *lpszLongPath, char *lpszShortPath, DWORD cchBuffer)
{
    if (!lpszLongPath)
        return 0;
    const QString path = QString::fromLocal8Bit(lpszLongPath);
    const QString host = winpath::toHost(path);
    if (path.isEmpty() || host.isEmpty() || !QFileInfo::exists(host))
        return 0;
    return copyOut(path, lpszShortPath, cchBuffer);
}

int GetDiskFreeSpaceA(const char *lpRootPathName, DWORD *lpSectorsPerCluster, DWORD *lpBytesPerSector,
                      DWORD *lpNumberOfFreeClusters, DWORD *lpTotalNumberOfClusters)
{
    const QString root = lpRootPathName ? QString::fromLocal8Bit(lpRootPathName) : QString();
    // Only the first two characters name the drive, so "C:" and "C:\anything" both mean drive C.
    if (root.size() < 2 || root.at(1) != ':')
        return 0;
    const QString host = winpath::driveHostFolder(root.left(2));
    if (host.isEmpty())
        return 0;
    const QStorageInfo storage(host);
    if (!storage.isValid())
        return 0;
    if (lpSectorsPerCluster)
        *lpSectorsPerCluster = kSectorsPerCluster;
    if (lpBytesPerSector)
        *lpBytesPerSector = kBytesPerSector;
    if (lpNumberOfFreeClusters)
        *lpNumberOfFreeClusters = clusters(storage.bytesAvailable());
    if (lpTotalNumberOfClusters)
        *lpTotalNumberOfClusters = clusters(storage.bytesTotal());
    return 1;
}
