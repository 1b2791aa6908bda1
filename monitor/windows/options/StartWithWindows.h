#pragma once

#include <QString>

// Starting the monitor with the user's session. Windows starts what the Run
// key of the current user lists; the desktop session here starts the entries
// of the user's autostart folder. Both are kept together: the Run value named
// after the executable, and a shortcut of the same name in the Startup folder.
namespace StartWithWindows {

// The Run value's data: the executable's full path in double quotes.
QString Command();
// True when the Run value holds anything.
bool IsOn();
// Writes (again) or removes the Run value and the autostart entry.
void Set(bool on);

} // namespace StartWithWindows
