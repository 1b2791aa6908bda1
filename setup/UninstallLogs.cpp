#include "setup/UninstallLogs.h"

#include "platform/files/Paths.h"
#include "platform/files/SafeWrite.h"
#include "setup/modMyWizard.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace setup::UninstallLogs {

namespace {

// A name cut through the third character after its first ".".
QByteArray cutName(const QByteArray &name)
{
    const qsizetype dot = name.indexOf('.');
    return dot < 0 ? QByteArray() : name.left(dot + 4);
}

} // namespace

QByteArray Rewrite(const QByteArray &text, const QList<modMyWizard::FileEntry> &entries, const FolderOf &folderOf)
{
    static const QByteArray marker = ".tmp\\..\\";
    QByteArray out = text;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = out.indexOf(marker, from);
        if (at < 0)
            break;
        const qsizetype nameStart = at + marker.size();
        from = nameStart;
        const qsizetype dot = out.indexOf('.', nameStart);
        // The replaced span runs from the drive letter before the last ":\" ahead of the marker to
        // where the name begins, so "X:\a.tmp\..\name.dll" becomes the folder followed by
        // "name.dll".
        const qsizetype drive = out.lastIndexOf(":\\", at) - 1;
        if (dot < 0 || drive < 0)
            continue;
        // Names are compared up to three characters past their first dot, the same cut that
        // cutName makes for the list; an entry without a dot never matches.
        const QByteArray logged = out.mid(nameStart, dot + 4 - nameStart);
        for (const modMyWizard::FileEntry &entry : entries) {
            const QByteArray cut = cutName(entry.FileName.toLocal8Bit());
            const QString folder = cut.isEmpty() || cut != logged ? QString() : folderOf(entry);
            if (folder.isEmpty())
                continue;
            const QByteArray replacement = folder.toLocal8Bit();
            out.replace(drive, nameStart - drive, replacement);
            // The search resumes after the inserted folder, so a folder that itself holds the
            // marker is not rewritten again.
            from = drive + replacement.size();
            break;
        }
    }
    return out;
}

void RewriteFolder(const QString &folder, const QList<modMyWizard::FileEntry> &entries, const FolderOf &folderOf)
{
    const QString host = winpath::toHost(folder);
    if (host.isEmpty())
        return;
    static const QRegularExpression pattern(QStringLiteral("^unins...\\.dat$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QDir dir(host);
    // Links are not listed, so a log whose name is now a link is skipped.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (!pattern.match(name).hasMatch())
            continue;
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = file.readAll();
        file.close();
        const QByteArray rewritten = Rewrite(text, entries, folderOf);
        if (rewritten == text)
            continue;
        // Written anew: a link that took the log's name meanwhile is replaced, never written through.
        hostio::replaceFile(QFile::encodeName(dir.filePath(name)), rewritten, 0666);
    }
}

} // namespace setup::UninstallLogs
