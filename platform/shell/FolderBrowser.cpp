#include "platform/shell/FolderBrowser.h"

#include "platform/files/Paths.h"
#include "platform/shell/ShellFolders.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace {
QStringList &scripted()
{
    static QStringList answers;
    return answers;
}
} // namespace

QString FolderBrowser::BrowseForFolder(QWidget *owner, const QString &title, int, int rootFolder)
{
    if (!scripted().isEmpty())
        return scripted().takeFirst();
    QString start = winpath::toHost(ShellFolderPath(rootFolder));
    if (start.isEmpty())
        start = QDir::homePath();
    const QString host = QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
    return host.isEmpty() ? QString() : winpath::fromHost(host);
}

void FolderBrowser::setNextFolder(const QString &windowsPath) { scripted().append(windowsPath); }

void FolderBrowser::clearNextFolders() { scripted().clear(); }
