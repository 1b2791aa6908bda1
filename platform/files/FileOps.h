#pragma once

#include <QString>

// File services in the Windows path namespace (see Paths.h).
namespace winfile {

// Deletes every file that the path names; its last part may hold the
// wildcards "*" and "?". Returns the number of files deleted; failures
// (no match, read-only folder, bad path) delete nothing and are not errors.
int Kill(const QString &windowsPath);

// Appends one line ending in CR LF, creating the file (owner-only) when missing.
// Returns false when the file cannot be opened or written. A link in the
// file's place is followed only when it is the user's own (see OwnLinks.h);
// another is refused (said once per process on stderr).
bool AppendLine(const QString &windowsPath, const QString &line);

bool Exists(const QString &windowsPath);
bool DirExists(const QString &windowsPath);

} // namespace winfile
