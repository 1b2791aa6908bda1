#pragma once

#include <QString>

// Deletes the file or files a Windows path names (wildcards "*" and "?" in
// its last part); every failure is ignored.
void SafeKill(const QString &Path);

// The display name of the running Windows version ("Windows XP", ...).
QString GetWindowsVersion();

// The debug log: program folder + "\" + product name + ".txt".
QString DebugLogPath();
// Appends one line (CR LF) to the debug log. Returns false when the log could
// not be written; callers call it only in debug mode.
bool WriteDebugLog(const QString &text);
