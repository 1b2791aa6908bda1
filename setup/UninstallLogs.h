#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace setup::modMyWizard {
struct FileEntry;
}

// The outer installation package logs the temporary copies it unpacked (a
// path with ".tmp\..\" in it). Pointing those entries at the installed files
// lets that package's own uninstaller remove them.
namespace setup::UninstallLogs {

// The folder an entry installs into, with its trailing "\"; "" for none.
using FolderOf = std::function<QString(const modMyWizard::FileEntry &)>;

// The log text with every logged temporary path that names a file of the
// list replaced by the file's installed folder.
QByteArray Rewrite(const QByteArray &text, const QList<modMyWizard::FileEntry> &entries, const FolderOf &folderOf);

// Rewrites every log file unins???.dat in the folder (a Windows path).
void RewriteFolder(const QString &folder, const QList<modMyWizard::FileEntry> &entries, const FolderOf &folderOf);

} // namespace setup::UninstallLogs
