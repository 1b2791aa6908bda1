#pragma once

#include <QString>

#include <cstdint>

// The setup's small system services: shortcuts, folder creation, file
// versions and short paths.
namespace setup::Module1 {

// Creates or overwrites a shortcut; ".lnk" is appended unless the link path
// already ends in ".lnk" or ".url" (any letter case). True once it is saved.
bool MakeShortcut(const QString &LinkPath, const QString &Description, const QString &TargetPath,
                  const QString &Arguments, const QString &WorkingDirectory, const QString &HotKey,
                  const QString &IconLocation, std::int16_t WindowStyle);

// Creates every missing folder of the path; true when the folder exists at the end.
bool MakePath(const QString &Path);

// The upper and lower 16 bits of a value, as numbers from 0 to 65535.
std::int32_t HiWord(std::int32_t Value);
std::int32_t LoWord(std::int32_t Value);

// "a.b.c.d" from the file's version information, "" when it has none.
QString GetFileVersion(const QString &Path);

// The short form of an existing path, "" when the path does not exist.
QString GetShortPath(const QString &Path);

} // namespace setup::Module1
