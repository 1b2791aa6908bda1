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

} // namespace setup::SPECIAL_FOLDERS
