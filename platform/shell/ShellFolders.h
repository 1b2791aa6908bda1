#pragma once

#include <QString>

// The shell's special folders (SHGetSpecialFolderLocation with
// SHGetPathFromIDListA). The user's desktop is the XDG desktop folder, the
// Start menu's Programs folder the XDG applications folder (where the desktop
// looks for menu entries), the user's Startup folder the XDG autostart folder
// (whose entries the desktop session starts), and the program-files folder
// C:\Program Files.
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PROGRAMS = 0x0002;
constexpr int CSIDL_STARTUP = 0x0007;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;

// The folder's Windows path without a trailing "\", or "" when the system
// has no such folder (an unknown number, or no desktop folder).
QString ShellFolderPath(int csidl);
