#pragma once

#include <QString>

// The shell's special folders (SHGetSpecialFolderLocation with
// SHGetPathFromIDListA). The user's desktop is the XDG desktop folder (the
// one user-dirs.dirs in $XDG_CONFIG_HOME or ~/.config names, else
// $XDG_DESKTOP_DIR, else ~/Desktop), the Start menu's Programs folder the XDG
// applications folder (where the desktop looks for menu entries), the user's Startup folder the XDG autostart folder
// (whose entries the desktop session starts), and the program-files folder
// C:\Program Files.
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PROGRAMS = 0x0002;
constexpr int CSIDL_STARTUP = 0x0007;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;

// The folder's Windows path without a trailing "\", or "" when the system
// has no such folder (an unknown number, or no desktop folder: the desktop
// folder is never created).
QString ShellFolderPath(int csidl);

// A name inside a shell folder: folder + "\" + name, or "" when folder is ""
// (a folder not found), so that no path is ever built at the root of a drive.
QString PathInShellFolder(const QString &folder, const QString &name);
