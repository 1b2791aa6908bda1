#include "platform/files/InstanceLock.h"

#include "platform/files/RegularFile.h"
#include "platform/files/Root.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace winfile {

namespace {

// A folder can be locked whole (flock) but, opened for reading only, it takes
// only shared locks on its bytes. A running program holds a shared lock on
// one byte of the folder, at a place given by its name; a byte of its own per
// name keeps the programs of one root apart. The folder's whole lock is held
// only while a start looks for a mark and sets its own, so two starts cannot
// both find none. The locks belong to the open folder, not to the process, so
// nothing else the process opens and closes lets go of them.
static_assert(sizeof(off_t) >= 8, "a mark's place needs 64-bit offsets");

off_t markOffset(const QString &name)
{
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a
    for (const char c : name.toLower().toUtf8()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return static_cast<off_t>(hash & 0x3fffffffffffffffULL);
}

bool validName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// Says once per process what keeps the mark from its folder. Nothing at the
// path is touched: it was put there by someone, and may be theirs.
void reportObstacle(const QByteArray &path, const QByteArray &why, const char *consequence)
{
    static bool reported = false;
    if (std::exchange(reported, true))
        return;
    std::fprintf(stderr, "%s: %s; %s\n", path.constData(), why.constData(), consequence);
}

constexpr const char *kOnRootInstead = "a running program is marked on the platform root instead";
constexpr const char *kCannotTell = "a program's second start cannot be told from its first until it is put right";

// Why a folder could not be opened, in words.
QByteArray openFailure(const QByteArray &path, int error)
{
    struct stat st {};
    if ((error == ENOTDIR || error == ELOOP) && ::lstat(path.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return "is a link";
        if (S_ISREG(st.st_mode))
            return "is a file";
        return QByteArray("is ") + hostio::kindOf(st.st_mode);
    }
    return QByteArray("cannot be opened: ") + std::strerror(error);
}

// Opens a folder without waiting on what stands at its path (a named pipe
// never holds the open: O_DIRECTORY refuses it first).
int openFolder(const QByteArray &path, int extraFlags)
{
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags);
}

QByteArray rootPath() { return QFile::encodeName(vb::platformRoot()); }
QByteArray runPath() { return rootPath() + "/run"; }

// The root's own folder "run", where marks are kept: a folder (not a link to
// one) of this user's, which a start makes private. -1 when it is missing
// (for a question) or something else stands there (reported).
int openRunFolder(bool forStart)
{
    const QByteArray path = runPath();
    if (forStart) {
        QDir().mkpath(vb::platformRoot());
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
            // Without a root folder to hold it, the root's own check speaks.
            if (errno != ENOENT && errno != ENOTDIR)
                reportObstacle(path, QByteArray("cannot be made: ") + std::strerror(errno), kOnRootInstead);
            return -1;
        }
    }
    const int fd = openFolder(path, O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 || (error != ENOENT && error != ENOTDIR))
            reportObstacle(path, openFailure(path, error), kOnRootInstead);
        return -1;
    }
    struct stat st {};
    QByteArray why;
    if (::fstat(fd, &st) != 0)
        why = QByteArray("cannot be examined: ") + std::strerror(errno);
    else if (st.st_uid != ::geteuid())
        why = "belongs to another user";
    if (!why.isEmpty()) {
        ::close(fd);
        reportObstacle(path, why, kOnRootInstead);
        return -1;
    }
    // No one else may open it: whoever can may lock it, and hold up or stop
    // this user's programs.
    if (forStart && (st.st_mode & 077) != 0)
        ::fchmod(fd, 0700);
    return fd;
}

// The root folder, followed where it is a link: the user may keep the state
// elsewhere, and every program finds the same folder through it. What keeps
// it from being opened is reported when the marks depend on it.
int openRootFolder(bool needed)
{
    const QByteArray path = rootPath();
    const int fd = openFolder(path, 0);
    if (fd < 0 && needed && errno != ENOENT)
        reportObstacle(path, openFailure(path, errno), kCannotTell);
    return fd;
}

void lockWhole(int fd, int operation)
{
    while (::flock(fd, operation) != 0 && errno == EINTR) {
    }
}

bool markedAt(int fd, off_t offset)
{
    if (fd < 0)
        return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = offset;
    probe.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// A program of an earlier version marks itself with a lock on a file of its
// own in the "run" folder; such a file is only looked at when it is one.
bool markedByEarlierVersion(int runFd, const QString &name)
{
    if (runFd < 0)
        return false;
    const QByteArray file = QFile::encodeName(name.toLower() + QStringLiteral(".instance"));
    const int fd = ::openat(runFd, file.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool held =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // also lets go of the shared lock just taken, if any
    return held;
}

// The places a mark may be in; a program may have marked the root while
// something stood in the run folder's place, and still runs now that it is gone.
struct Places {
    int run = -1;
    int root = -1;
    Places(const Places &) = delete;
    Places &operator=(const Places &) = delete;
    explicit Places(bool forStart) : run(openRunFolder(forStart)), root(openRootFolder(run < 0)) {}
    ~Places()
    {
        for (const int fd : {run, root}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    bool marked(const QString &name) const
    {
        const off_t offset = markOffset(name);
        return markedAt(run, offset) || markedAt(root, offset) || markedByEarlierVersion(run, name);
    }
};

} // namespace

InstanceLock::~InstanceLock()
{
    if (fd_ >= 0)
        ::close(fd_); // lets go of the mark
}

InstanceLock::Result InstanceLock::take(const QString &name)
{
    if (fd_ >= 0)
        return Taken;
    if (!validName(name))
        return Unavailable;
    Places places(true);
    int &place = places.run >= 0 ? places.run : places.root;
    if (place < 0)
        return Unavailable;
    lockWhole(place, LOCK_EX);
    if (places.marked(name))
        return HeldByAnother; // closing the folder lets go of its whole lock
    struct flock mark {};
    mark.l_type = F_RDLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = markOffset(name);
    mark.l_len = 1;
    if (::fcntl(place, F_OFD_SETLK, &mark) != 0) {
        reportObstacle(&place == &places.run ? runPath() : rootPath(),
                       QByteArray("cannot be locked: ") + std::strerror(errno), kCannotTell);
        return Unavailable;
    }
    lockWhole(place, LOCK_UN);
    fd_ = std::exchange(place, -1); // held for as long as this object lives
    return Taken;
}

bool InstanceLock::isHeld(const QString &name)
{
    if (!validName(name))
        return false;
    const Places places(false);
    // A start that is looking for a mark at this moment, on the folder a
    // start would choose now, has set its own when this shared lock is granted.
    const int place = places.run >= 0 ? places.run : places.root;
    if (place >= 0)
        lockWhole(place, LOCK_SH);
    return places.marked(name);
}

} // namespace winfile
