/*
 * Collects small helpers: a file delete that ignores failures, a display name for the Windows
 * version taken from GetVersionExA, and the path and append call of the per-product debug log kept
 * in the program folder.
 */
#include "common/Misc.h"

#include "platform/files/FileOps.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SystemInfo.h"

void SafeKill(const QString &Path) { winfile::Kill(Path); }

QString GetWindowsVersion()
{
    OSVERSIONINFO info;
    info.dwOSVersionInfoSize = 148;
    // A failed version query gives a readable text, not an empty string.
    if (!GetVersionExA(&info))
        return QStringLiteral("Unable To get Windows Version");
    const std::uint32_t major = info.dwMajorVersion;
    const std::uint32_t minor = info.dwMinorVersion;
    const std::uint32_t build = info.dwBuildNumber;
    // The platform id picks the family. In the 9x family the minor version picks 95, 98 or ME, and
    // the build number then picks the release.
    switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
        if (minor < 10) {
            // Example: minor 0 with build 1111 is not 950 and is above 1080, so it reads "Windows
            // 95 OSR2".
            if (build == 950)
                return QStringLiteral("Windows 95");
            return build > 1080 ? QStringLiteral("Windows 95 OSR2") : QStringLiteral("Windows 95 SP1");
        }
        if (minor == 10) {
            if (build == 1998)
                return QStringLiteral("Windows 98");
            return build > 2183 ? QStringLiteral("Windows 98 SE") : QStringLiteral("Windows 98 SP1");
        }
        return QStringLiteral("Windows ME");
    case VER_PLATFORM_WIN32_NT:
        if (major == 3)
            return QStringLiteral("Windows NT 3.51");
        if (major == 4)
            return QStringLiteral("Windows NT 4.0");
        if (major == 5)
            return minor == 0 ? QStringLiteral("Windows 2000") : QStringLiteral("Windows XP");
        return QString();
    case VER_PLATFORM_WIN32_CE:
        if (major == 1)
            return QStringLiteral("Windows CE 1.0");
        if (major == 2)
            return minor == 0 ? QStringLiteral("Windows CE 2.0") : QStringLiteral("Windows CE 2.1");
        return QStringLiteral("Windows CE 3.0");
    default:
        return QStringLiteral("Unable To get Windows Version");
    }
}

QString DebugLogPath()
{
    QString folder = vb::App::Path();
    // The separator is added only when missing, so "C:\Prog" and "C:\Prog\" both give
    // "C:\Prog\<product>.txt".
    if (!folder.endsWith('\\'))
        folder += '\\';
    return folder + vb::App::ProductName() + ".txt";
}

// The path is built again on every call.
bool WriteDebugLog(const QString &text) { return winfile::AppendLine(DebugLogPath(), text); }
