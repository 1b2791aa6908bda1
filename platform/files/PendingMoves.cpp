#include "platform/files/PendingMoves.h"

#include "platform/files/Paths.h"
#include "platform/files/Root.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

namespace winfile {

namespace {

// The list lives in the platform root as pairs of lines, as the system keeps
// it: the file to move, then its new name with a leading "!" when it may
// replace an existing file (an empty line: delete the file).
QString listFile() { return vb::platformRoot() + "/PendingFileRenameOperations"; }

class ListLock {
public:
    ListLock() : lock_(listFile() + ".lock")
    {
        QDir().mkpath(vb::platformRoot());
        lock_.setStaleLockTime(30000);
        locked_ = lock_.lock();
    }
    bool locked() const { return locked_; }

private:
    QLockFile lock_;
    bool locked_ = false;
};

QList<PendingMove> readList()
{
    QList<PendingMove> moves;
    QFile file(listFile());
    if (!file.open(QIODevice::ReadOnly))
        return moves;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        PendingMove move;
        move.From = lines.at(i);
        QString to = lines.at(i + 1);
        move.Replace = to.startsWith('!');
        move.To = move.Replace ? to.mid(1) : to;
        if (!move.From.isEmpty())
            moves.append(move);
    }
    return moves;
}

bool writeList(const QList<PendingMove> &moves)
{
    if (moves.isEmpty())
        return !QFileInfo::exists(listFile()) || QFile::remove(listFile());
    QByteArray text;
    for (const PendingMove &move : moves)
        text += (move.From + '\n' + (move.Replace ? "!" : "") + move.To + '\n').toUtf8();
    QSaveFile file(listFile());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.write(text) == text.size() && file.commit();
}

// Copies a file over another in one step (the new file appears under the name
// whole or not at all) and keeps the source's permissions.
bool copyOver(const QString &from, const QString &to)
{
    QFile source(from);
    QSaveFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return false;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() || target.write(chunk) != chunk.size()) {
            target.cancelWriting();
            return false;
        }
    }
    if (!target.commit())
        return false;
    QFile::setPermissions(to, QFile::permissions(from));
    return true;
}

bool carryOut(const PendingMove &move)
{
    const QString from = winpath::toHost(move.From);
    if (from.isEmpty() || !QFileInfo(from).isFile())
        return false;
    if (move.To.isEmpty())
        return QFile::remove(from);
    const QString to = winpath::toHost(move.To);
    if (to.isEmpty() || QFileInfo(to).isDir() || (QFileInfo::exists(to) && !move.Replace))
        return false;
    // A rename replaces a program even while it runs; across file systems the
    // file is copied into place instead.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), error);
    if (!error)
        return true;
    return copyOver(from, to) && QFile::remove(from);
}

} // namespace

QList<PendingMove> PendingMoves()
{
    ListLock lock;
    return readList();
}

int RunPendingMoves()
{
    if (!QFileInfo::exists(listFile()))
        return 0;
    ListLock lock;
    if (!lock.locked())
        return 0;
    const QList<PendingMove> moves = readList();
    int done = 0;
    for (const PendingMove &move : moves)
        done += carryOut(move) ? 1 : 0;
    writeList({});
    return done;
}

} // namespace winfile

int MoveFileExA(const char *lpExistingFileName, const char *lpNewFileName, DWORD dwFlags)
{
    if (!lpExistingFileName || !*lpExistingFileName)
        return 0;
    winfile::PendingMove move;
    move.From = QString::fromLocal8Bit(lpExistingFileName);
    move.To = lpNewFileName ? QString::fromLocal8Bit(lpNewFileName) : QString();
    move.Replace = (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0;
    if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) {
        // Kept as full paths, so the entry still names the files after the
        // current folder has changed.
        move.From = winpath::fromHost(winpath::toHost(move.From));
        if (!move.To.isEmpty())
            move.To = winpath::fromHost(winpath::toHost(move.To));
        winfile::ListLock lock;
        if (!lock.locked())
            return 0;
        QList<winfile::PendingMove> moves = winfile::readList();
        moves.append(move);
        return winfile::writeList(moves) ? 1 : 0;
    }
    return winfile::carryOut(move) ? 1 : 0;
}
