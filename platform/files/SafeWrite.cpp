#include "platform/files/SafeWrite.h"

#include "platform/files/RegularFile.h"
#include "platform/files/WriteAll.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace hostio {

namespace {

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

// Writes a folder's entries to the disk, as fsync writes a file's bytes: a
// rename changes the folder, not the file, and until the folder is flushed a
// power cut can bring the old entry back. Whether it succeeds is not told: it
// comes after the change it makes durable, which stands either way.
void flushFolderOf(const QByteArray &path)
{
    const int fd = ::open(folderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// A file without a name is given one through its entry in /proc; without
// /proc it could not be, so the new file is a named one from the start.
bool canNameAnonymousFiles()
{
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

} // namespace

int openInPlace(const QByteArray &path, int flags, mode_t mode, QByteArray *why)
{
    const int fd = openRegular(path, flags | O_NOFOLLOW, mode, why);
    if (fd < 0 && errno == ELOOP) {
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode) && why)
            *why = "is a link";
        errno = ELOOP;
    }
    return fd;
}

Replacement::Replacement(QByteArray path, mode_t mode, QByteArray temporary)
    : path_(std::move(path)), mode_(mode), fixedTemp_(std::move(temporary))
{
}

Replacement::~Replacement() { discard(); }

bool Replacement::fail(const char *what, int error)
{
    why_ = QByteArray(what) + ": " + std::strerror(error);
    discard();
    errno = error;
    return false;
}

QByteArray Replacement::temporaryName()
{
    static std::atomic<unsigned> counter{0};
    return path_ + ".tmp" + QByteArray::number(::getpid()) + '.' + QByteArray::number(++counter);
}

bool Replacement::open()
{
    discard();
    why_.clear();
    // A regular file under the name passes its permissions on; a link's
    // target, or whatever else stands there, passes nothing.
    struct stat old {};
    const bool replacesFile = ::lstat(path_.constData(), &old) == 0 && S_ISREG(old.st_mode);
    if (!fixedTemp_.isEmpty()) {
        ::unlink(fixedTemp_.constData());
        fd_ = ::open(fixedTemp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode_);
        if (fd_ < 0)
            return fail("cannot be made", errno);
        temp_ = fixedTemp_;
    } else if (canNameAnonymousFiles()) {
        fd_ = ::open(folderOf(path_).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode_);
        anonymous_ = fd_ >= 0;
        // Any other failure (a file system without such files, an older
        // system) leaves the named file to try.
        if (fd_ < 0 && errno == ENOENT)
            return fail("cannot be made", errno);
    }
    for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
        temp_ = temporaryName();
        fd_ = ::open(temp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode_);
        if (fd_ < 0) {
            const int error = errno;
            temp_.clear();
            if (error != EEXIST)
                return fail("cannot be made", error);
        }
    }
    if (fd_ < 0)
        return fail("cannot be made", EEXIST);
    if (replacesFile && ::fchmod(fd_, old.st_mode & 07777) != 0)
        return fail("cannot be made", errno);
    return true;
}

bool Replacement::write(const char *data, std::size_t size)
{
    if (fd_ < 0)
        return false;
    if (!writeAll(fd_, data, size))
        return fail("cannot be written", errno ? errno : EIO);
    return true;
}

bool Replacement::commit()
{
    if (fd_ < 0)
        return false;
    if (::fsync(fd_) != 0)
        return fail("cannot be written", errno);
    if (anonymous_) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
        for (int attempt = 0; temp_.isEmpty() && attempt < 100; ++attempt) {
            temp_ = temporaryName();
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temp_.constData(), AT_SYMLINK_FOLLOW) != 0) {
                const int error = errno;
                temp_.clear();
                if (error != EEXIST)
                    return fail("cannot be named", error);
            }
        }
        if (temp_.isEmpty())
            return fail("cannot be named", EEXIST);
    }
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0)
        return fail("cannot be written", errno);
    // rename() replaces the entry itself: a link under the name goes, and
    // whatever it names stays as it was.
    if (::rename(temp_.constData(), path_.constData()) != 0)
        return fail("cannot take the name", errno);
    temp_.clear();
    flushFolderOf(path_);
    return true;
}

void Replacement::discard()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    if (!temp_.isEmpty())
        ::unlink(std::exchange(temp_, QByteArray()).constData());
    anonymous_ = false;
}

bool replaceFile(const QByteArray &path, const QByteArray &bytes, mode_t mode, QByteArray *why)
{
    Replacement file(path, mode);
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (!ok && why)
        *why = file.why();
    return ok;
}

bool copyFile(const QByteArray &from, const QByteArray &to, QByteArray *why)
{
    QByteArray sourceWhy;
    const int source = openRegular(from, O_RDONLY, 0, &sourceWhy);
    if (source < 0) {
        if (why)
            *why = "the source " + sourceWhy;
        return false;
    }
    struct stat st {};
    Replacement copy(to);
    bool ok = ::fstat(source, &st) == 0 && copy.open();
    std::vector<char> buffer(ok ? 1 << 20 : 0);
    while (ok) {
        const ssize_t n = ::read(source, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = copy.write(buffer.data(), std::size_t(n));
    }
    ok = ok && ::fchmod(copy.handle(), st.st_mode & 07777) == 0 && copy.commit();
    ::close(source);
    if (!ok && why)
        *why = copy.why().isEmpty() ? QByteArray("cannot be copied: ") + std::strerror(errno) : copy.why();
    return ok;
}

} // namespace hostio
