#pragma once

#include <cstdint>

// The version record of the emulated system (GetVersionExA). The system
// reports Windows NT 5.1 build 2600 unless VANTREL_WINVER
// ("platform.major.minor.build") or a test says otherwise.
struct OSVERSIONINFO {
    std::uint32_t dwOSVersionInfoSize = 148;
    std::uint32_t dwMajorVersion = 0;
    std::uint32_t dwMinorVersion = 0;
    std::uint32_t dwBuildNumber = 0;
    std::uint32_t dwPlatformId = 0;
    char szCSDVersion[128] = {};
};

constexpr std::uint32_t VER_PLATFORM_WIN32s = 0;
constexpr std::uint32_t VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr std::uint32_t VER_PLATFORM_WIN32_NT = 2;
constexpr std::uint32_t VER_PLATFORM_WIN32_CE = 3;

// Fills the record; returns 0 (failure) when its size field is not 148.
int GetVersionExA(OSVERSIONINFO *info);

namespace vb {
struct EmulatedVersion {
    std::uint32_t platform = VER_PLATFORM_WIN32_NT;
    std::uint32_t major = 5;
    std::uint32_t minor = 1;
    std::uint32_t build = 2600;
    bool fails = false; // GetVersionExA reports failure
};
// Replaces the emulated version for this process (tests); reset restores the default.
void setEmulatedVersion(const EmulatedVersion &version);
void resetEmulatedVersion();
} // namespace vb
