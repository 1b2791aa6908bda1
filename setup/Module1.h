#pragma once

#include <QString>

#include <cstdint>
#include <functional>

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

// Schedules Source to replace Destination at the next restart: a pending
// move on the NT family; on Windows 95, 98 and ME a WinInit.ini line, and for
// a long destination name also an item of the log-on list with its start-up
// entry. Failures are skipped.
void ReplaceOnRestart(const QString &Source, const QString &Destination);

// Test seam: the short-name lookup ReplaceOnRestart uses (this host keeps no
// 8.3 names); nullptr restores GetShortPath.
void setShortPathLookup(std::function<QString(const QString &)> lookup);

} // namespace setup::Module1
