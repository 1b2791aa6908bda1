#pragma once

#include "platform/shell/ShellFolders.h"

#include <QString>

#include <cstdint>

// The temp folder and the shell's special folders.
namespace setup::SPECIAL_FOLDERS {

// The user's temp folder, ending in "\".
QString GetTempDir();

// The path of a shell folder (CSIDL_DESKTOP, CSIDL_PROGRAMS,
// CSIDL_PROGRAM_FILES) without a trailing "\", or "" when it cannot be found.
QString GetSpecialFolder(std::int32_t Folder);

// The program-files folder, or C:\Program Files when the shell has none: the
// folder that {progfiles} names in the description and that the uninstaller
// falls back to.
QString ProgramFilesFolder();

// A name inside a shell folder: GetSpecialFolder + "\" + Name, or "" when
// the folder cannot be found. Every path the setup makes or removes in a
// shell folder is built here, so none is ever built on "" (which would name
// the root of a drive).
QString PathInSpecialFolder(std::int32_t Folder, const QString &Name);

} // namespace setup::SPECIAL_FOLDERS
