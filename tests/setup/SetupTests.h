/*
 * Helpers shared by the setup tests: convert Windows paths to host paths, read a file as UTF-8
 * text, check that a registry key opens, and, through SavedLinks, collect each shortcut path the
 * shell layer saves while a SavedLinks object lives.
 */
#pragma once

#include "platform/files/Paths.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shortcuts.h"
#include "tests/support/TestSupport.h"

#include <QString>
#include <QStringList>

// Helpers the setup's tests share.
namespace setuptests {

inline QString host(const QString &windowsPath) { return winpath::toHost(windowsPath); }

inline QString readText(const QString &hostPath) { return QString::fromUtf8(testsupport::readFile(hostPath)); }

inline bool keyExists(HKEY root, const QString &path)
{
    HKEY key = 0;
    // Any failure to open counts as absence. The key is opened for reading only and closed at
    // once.
    if (RegOpenKeyExA(root, path.toLocal8Bit().constData(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Every link path the shortcut layer is asked to save while this lives.
class SavedLinks final {
public:
    SavedLinks()
    {
        ShellLink::setSaveWatcher([this](const QString &linkPath) { paths << linkPath; });
    }
    ~SavedLinks() { ShellLink::setSaveWatcher(nullptr); }
    // The destructor clears the watcher, so a copy would clear it while the other object still
    // collects paths.
    SavedLinks(const SavedLinks &) = delete;
    SavedLinks &operator=(const SavedLinks &) = delete;

    QStringList paths;
};

} // namespace setuptests
