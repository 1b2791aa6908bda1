/*
 * Carries out ShellExecuteA on the host through a replaceable launcher. Web addresses and
 * documents open with the desktop's handler, and executable files start as detached processes.
 * Relative Windows paths are resolved against lpDirectory and then mapped to host paths; failures
 * come back as the shell's error codes.
 */
#include "platform/shell/ShellExecute.h"

#include "platform/files/Paths.h"
#include "platform/runtime/Service.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

class DesktopShellLauncher final : public ShellLauncher {
public:
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
    bool startProgram(const QString &hostProgram, const QStringList &arguments,
                      const QString &hostWorkingFolder) override
    {
        // The started process is detached and is not tied to this one.
        return QProcess::startDetached(hostProgram, arguments, hostWorkingFolder);
    }
};

vb::Service<ShellLauncher> &launchers()
{
    static vb::Service<ShellLauncher> launcher([] { return std::make_shared<DesktopShellLauncher>(); });
    return launcher;
}

// "http://...", "mailto:..." but not a drive letter such as "C:\...".
bool isWebAddress(const QString &file)
{
    // At least two characters must come before the colon, so "http:" matches but the drive in
    // "C:\a.txt" does not.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(file).hasMatch();
}

bool isAbsoluteWindowsPath(const QString &path)
{
    // For example "C:x", "\\server\share" and "/tmp" are absolute, but "docs\a.txt" is not.
    return (path.size() >= 2 && path.at(1) == ':') || path.startsWith('\\') || path.startsWith('/');
}

} // namespace

ShellLauncher &ShellLauncher::instance() { return launchers().get(); }

std::shared_ptr<ShellLauncher> ShellLauncher::setInstance(std::shared_ptr<ShellLauncher> launcher)
{
    return launchers().set(std::move(launcher));
}

HINSTANCE ShellExecuteA(QWidget *, const QString &lpOperation, const QString &lpFile, const QString &lpParameters,
                        const QString &lpDirectory, int)
{
    const QString verb = lpOperation.toLower();
    // The verb is compared in lower case, and an empty verb acts as open; any other verb, such as
    // "print", is refused.
    if (!verb.isEmpty() && verb != QLatin1String("open") && verb != QLatin1String("explore"))
        return SE_ERR_NOASSOC;
    if (lpFile.trimmed().isEmpty())
        return SE_ERR_FNF;

    ShellLauncher &launcher = ShellLauncher::instance();
    if (isWebAddress(lpFile))
        return launcher.openUrl(QUrl(lpFile)) ? 42 : SE_ERR_NOASSOC;

    QString file = lpFile;
    if (!isAbsoluteWindowsPath(file) && !lpDirectory.isEmpty())
        file = lpDirectory + (lpDirectory.endsWith('\\') ? "" : "\\") + file;
    const QString host = winpath::toHost(file);
    const QFileInfo info(host);
    // A path with no host mapping gives an empty host path and counts as not found.
    if (host.isEmpty() || !info.exists())
        return SE_ERR_FNF;

    // explore on an executable opens it with the desktop handler and does not run it.
    if (info.isFile() && info.isExecutable() && verb != QLatin1String("explore")) {
        QString folder = lpDirectory.isEmpty() ? QString() : winpath::toHost(lpDirectory);
        // A working folder that is missing or cannot be mapped falls back to the program's own
        // folder.
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = info.absolutePath();
        // lpParameters is split with shell-style quoting; a failed start is reported as access
        // denied.
        return launcher.startProgram(info.absoluteFilePath(), QProcess::splitCommand(lpParameters), folder)
                   ? 42
                   : SE_ERR_ACCESSDENIED;
    }
    // Folders, documents and explored files go to the desktop's default handler as file URLs.
    return launcher.openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? 42 : SE_ERR_NOASSOC;
}
