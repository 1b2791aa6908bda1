#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <memory>

class QWidget;

// ShellExecuteA: opens a web address, a document or a folder with the desktop's
// default application, or starts a program. Files are Windows paths.
using HINSTANCE = std::intptr_t;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWNOACTIVATE = 4;

// Results of 32 or less are failures.
constexpr HINSTANCE SE_ERR_FNF = 2;
constexpr HINSTANCE SE_ERR_ACCESSDENIED = 5;
constexpr HINSTANCE SE_ERR_NOASSOC = 31;

// lpOperation "open" (any letter case) or empty opens the file; "explore" opens a
// folder. lpParameters are the program's command line; lpDirectory its working
// folder (also the base of a relative lpFile). Returns a value above 32 on success.
HINSTANCE ShellExecuteA(QWidget *hwnd, const QString &lpOperation, const QString &lpFile, const QString &lpParameters,
                        const QString &lpDirectory, int nShowCmd);

// What the shell asks of the desktop. The real launcher uses QDesktopServices
// and QProcess; tests install the recording stand-in (ShellLauncherStandIn.h).
class ShellLauncher {
public:
    virtual ~ShellLauncher() = default;
    virtual bool openUrl(const QUrl &url) = 0;
    // Starts a program without waiting for it; host paths.
    virtual bool startProgram(const QString &hostProgram, const QStringList &arguments,
                              const QString &hostWorkingFolder) = 0;

    static ShellLauncher &instance();
    // Installs a launcher (nullptr restores the desktop's); returns the previous.
    static std::shared_ptr<ShellLauncher> setInstance(std::shared_ptr<ShellLauncher> launcher);
};
