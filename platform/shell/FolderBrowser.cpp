#include "platform/shell/FolderBrowser.h"

#include "platform/files/Paths.h"
#include "platform/shell/ShellFolders.h"

#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace {
QStringList &scripted()
{
    static QStringList answers;
    return answers;
}

// The dialog keeps its history and last folder in the user's settings of all
// Qt programs (QtProject.conf in the configuration folder), which no
// uninstallation removes. While one of these exists the user's settings go
// to a folder of its own, deleted with it, so the dialog leaves nothing behind.
class ScratchSettings final {
public:
    ScratchSettings()
    {
        if (folder_.isValid())
            setUserPath(folder_.path());
    }
    ~ScratchSettings()
    {
        if (folder_.isValid())
            setUserPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    ScratchSettings(const ScratchSettings &) = delete;
    ScratchSettings &operator=(const ScratchSettings &) = delete;

private:
    static void setUserPath(const QString &path)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
    }
    QTemporaryDir folder_;
};
} // namespace

QString FolderBrowser::BrowseForFolder(QWidget *owner, const QString &title, int, int rootFolder)
{
    if (!scripted().isEmpty())
        return scripted().takeFirst();
    // An empty Windows path is the current folder on the host: no start there.
    const QString root = ShellFolderPath(rootFolder);
    QString start = root.isEmpty() ? QString() : winpath::toHost(root);
    if (start.isEmpty())
        start = QDir::homePath();
    QString host;
    {
        const ScratchSettings scratch;
        host = QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
    }
    return host.isEmpty() ? QString() : winpath::fromHost(host);
}

void FolderBrowser::setNextFolder(const QString &windowsPath) { scripted().append(windowsPath); }

void FolderBrowser::clearNextFolders() { scripted().clear(); }
