#include "platform/files/PendingMoves.h"

#include "platform/files/Paths.h"
#include "platform/files/ProgramFile.h"
#include "platform/files/RegularFile.h"
#include "platform/files/Root.h"
#include "platform/files/SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace winfile {

namespace {

// The list lives in the platform root as pairs of lines, as the system keeps
// it: the file to move, then its new name with a leading "!" when it may
// replace an existing file (an empty line: delete the file).
QString listFile() { return vb::platformRoot() + "/PendingFileRenameOperations"; }

// The largest list taken in. A list holds a few lines per file an
// installation replaces; anything near this size was not written by one, and
// reading it whole would hold up the program's start.
constexpr qint64 kMaxListBytes = 1 << 20;

// Says once per process why the list, or its lock, is left alone. Nothing at
// its path is touched: it was put there by someone, and may be theirs.
void reportUnusable(const QString &path, const QByteArray &why)
{
    static bool reported = false;
    if (std::exchange(reported, true))
        return;
    std::fprintf(stderr,
                 "%s: %s; file moves waiting for a restart are neither carried out nor recorded until it is "
                 "moved away\n",
                 QFile::encodeName(path).constData(), why.constData());
}

// Held while the list is read and written, by this process and any other.
class ListLock {
public:
    ListLock()
    {
        QDir().mkpath(vb::platformRoot());
        const QString path = listFile() + ".lock";
        QByteArray why;
        fd_ = hostio::openInPlace(QFile::encodeName(path), O_RDWR | O_CREAT, 0600, &why);
        if (fd_ < 0) {
            reportUnusable(path, why);
            return;
        }
        int rc;
        while ((rc = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~ListLock()
    {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    ListLock(const ListLock &) = delete;
    ListLock &operator=(const ListLock &) = delete;
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The list, empty when there is none; nothing when what stands at its path
// cannot be a list (a link, a named pipe, a folder, a device, a file far too
// large) or cannot be read. A link is no list: the lines of whatever file it
// names would be carried out as moves, and the list written back in its place.
std::optional<QList<PendingMove>> readList()
{
    const hostio::RegularRead read = hostio::readRegular(QFile::encodeName(listFile()), kMaxListBytes, O_NOFOLLOW);
    if (read.result == hostio::RegularRead::Refused) {
        reportUnusable(listFile(), read.why);
        return std::nullopt;
    }
    QList<PendingMove> moves;
    const QStringList lines = QString::fromUtf8(read.bytes).split('\n');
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
    // Written anew, never through a link at the list's name.
    hostio::Replacement file(QFile::encodeName(listFile()));
    return file.open() && ::fchmod(file.handle(), 0600) == 0 && file.write(text) && file.commit();
}

// Copies a file over another in one step (the new file appears under the name
// whole or not at all) and keeps the source's permissions.
bool copyOver(const QString &from, const QString &to)
{
    return hostio::copyFile(QFile::encodeName(from), QFile::encodeName(to));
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

// Carries out the list; cleared tells whether the list is gone afterwards,
// so that no later start can carry the same moves out again.
int runMoves(bool &cleared)
{
    cleared = false;
    struct stat st {};
    if (::stat(QFile::encodeName(listFile()).constData(), &st) != 0)
        return 0;
    ListLock lock;
    if (!lock.locked())
        return 0;
    const std::optional<QList<PendingMove>> moves = readList();
    if (!moves)
        return 0;
    int done = 0;
    for (const PendingMove &move : *moves)
        done += carryOut(move) ? 1 : 0;
    cleared = writeList({});
    return done;
}

} // namespace

QList<PendingMove> PendingMoves()
{
    ListLock lock;
    return readList().value_or(QList<PendingMove>());
}

int RunPendingMoves()
{
    bool cleared = false;
    return runMoves(cleared);
}

void RunPendingMovesAtStart(char **argv)
{
    // The file this process runs, known by its identity, which a rename over
    // its name does not change.
    const QString program = runningProgramFile();
    struct stat running {};
    const bool known = !program.isEmpty() && ::stat("/proc/self/exe", &running) == 0;
    bool cleared = false;
    runMoves(cleared);
    if (!known || !cleared || !argv || !argv[0])
        return;
    const QByteArray path = QFile::encodeName(program);
    struct stat now {};
    if (::stat(path.constData(), &now) != 0 || !S_ISREG(now.st_mode) ||
        (now.st_dev == running.st_dev && now.st_ino == running.st_ino))
        return;
    // The moves replaced this very program: what starts now is the new one,
    // from its own folder, with the same arguments and the same process. The
    // list is gone, so the new program's own pass finds nothing to repeat.
    std::fflush(nullptr);
    ::execv(path.constData(), argv);
    std::fprintf(stderr, "%s: the replaced program cannot be started (%s); the one that was replaced runs on\n",
                 path.constData(), std::strerror(errno));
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
        std::optional<QList<winfile::PendingMove>> moves = winfile::readList();
        if (!moves)
            return 0;
        moves->append(move);
        return winfile::writeList(*moves) ? 1 : 0;
    }
    return winfile::carryOut(move) ? 1 : 0;
}
