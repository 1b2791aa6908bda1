/*
 * Answers GetVersionExA from an emulated version: a test override first, else a four-part
 * VANTREL_WINVER value, else the EmulatedVersion defaults.
 */
#include "platform/runtime/SystemInfo.h"

#include <QByteArray>
#include <QList>

#include <cstring>
#include <optional>

namespace vb {
namespace {
std::optional<EmulatedVersion> &overridden()
{
    static std::optional<EmulatedVersion> version;
    return version;
}

EmulatedVersion configured()
{
    if (overridden())
        return *overridden();
    EmulatedVersion version;
    // For example, "2.6.0.6000" gives platform 2, major 6, minor 0, build 6000; a value without
    // exactly four parts, or with any part that is not a number, leaves the defaults.
    const QList<QByteArray> parts = qgetenv("VANTREL_WINVER").split('.');
    if (parts.size() == 4) {
        bool ok[4];
        const EmulatedVersion fromEnv{parts[0].toUInt(&ok[0]), parts[1].toUInt(&ok[1]), parts[2].toUInt(&ok[2]),
                                      parts[3].toUInt(&ok[3]), false};
        if (ok[0] && ok[1] && ok[2] && ok[3])
            version = fromEnv;
    }
    return version;
}
} // namespace

void setEmulatedVersion(const EmulatedVersion &version) { overridden() = version; }
void resetEmulatedVersion() { overridden().reset(); }
} // namespace vb

int GetVersionExA(OSVERSIONINFO *info)
{
    // 148 is the record's size: five 4-byte fields plus 128 characters.
    if (!info || info->dwOSVersionInfoSize != 148)
        return 0;
    const vb::EmulatedVersion version = vb::configured();
    if (version.fails)
        return 0;
    info->dwMajorVersion = version.major;
    info->dwMinorVersion = version.minor;
    info->dwBuildNumber = version.build;
    info->dwPlatformId = version.platform;
    // The service-pack text is always reported empty.
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    return 1;
}
