/*
 * Turns starting with the session on or off. Set writes or deletes a Run value under the current
 * user's key, named after the executable. It also creates or deletes a shortcut of the same name
 * in the Startup shell folder. IsOn looks only at the Run value.
 */
#include "monitor/windows/options/StartWithWindows.h"

#include "common/FullRegistry.h"
#include "common/Misc.h"
#include "common/RunKey.h"
#include "platform/runtime/App.h"
#include "platform/shell/ShellFolders.h"
#include "platform/shell/Shortcuts.h"

namespace StartWithWindows {

namespace {

QString exePath() { return vb::App::Path() + "\\" + vb::App::EXEName() + ".exe"; }

// This is the executable's name plus ".lnk" inside the Startup shell folder.
QString autostartEntry() { return PathInShellFolder(ShellFolderPath(CSIDL_STARTUP), vb::App::EXEName() + ".lnk"); }

} // namespace

QString Command() { return '"' + exePath() + '"'; }

// IsOn reads only the Run value, so a leftover shortcut alone does not count as on.
bool IsOn() { return !ReadRegistry(HKEY_CURRENT_USER, RunKey, vb::App::EXEName(), "").isEmpty(); }

void Set(bool on)
{
    const QString entry = autostartEntry();
    if (on) {
        WriteRegistry(HKEY_CURRENT_USER, RunKey, vb::App::EXEName(), Command());
        // When the entry path is empty, only the Run value is written.
        if (!entry.isEmpty()) {
            ShellLink link = CreateShortcut(entry);
            link.TargetPath = exePath();
            link.WorkingDirectory = vb::App::Path();
            link.Description = vb::App::ProductName();
            link.Save();
        }
    } else {
        DeleteRegistry(HKEY_CURRENT_USER, RunKey, vb::App::EXEName());
        // The shortcut is removed only when its path could be formed; the Run value is deleted
        // either way.
        if (!entry.isEmpty())
            SafeKill(entry);
    }
}

} // namespace StartWithWindows
