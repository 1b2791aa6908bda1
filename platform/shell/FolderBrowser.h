#pragma once

#include <QString>

class QWidget;

// The shell's folder-browse dialog (BrowseForFolder): the desktop's native
// folder dialog, answering with the chosen folder as a Windows path.
class FolderBrowser final {
public:
    // The chosen folder, or "" when the user cancelled. rootFolder is the
    // special folder (ShellFolders.h) the dialog starts at; options 1 asks for
    // file-system folders only, which are the only ones this dialog offers.
    QString BrowseForFolder(QWidget *owner, const QString &title, int options, int rootFolder);

    // Test seam: the next browse answers with this Windows path ("" = cancel)
    // without showing a dialog. Answers are used in the order they were set.
    static void setNextFolder(const QString &windowsPath);
    static void clearNextFolders();
};
