#include "platform/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hostio {

const char *kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a file";
}

int openRegular(const QByteArray &path, int flags, mode_t mode, QByteArray *why)
{
    return openRegularAt(AT_FDCWD, path, flags, mode, why);
}

int openRegularAt(int folder, const QByteArray &name, int flags, mode_t mode, QByteArray *why)
{
    const int fd = ::openat(folder, name.constData(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    if (fd < 0) {
        if (why)
            *why = QByteArray("cannot be opened: ") + std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        if (why)
            *why = QByteArray("cannot be examined: ") + std::strerror(error);
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        if (why)
            *why = QByteArray("is ") + kindOf(st.st_mode);
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // Reads and writes of a regular file never wait anyway; without the flag
    // the descriptor is an ordinary one for whoever uses it.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

namespace {

// What a file longer than the limit gives: nothing (refused) or its start.
enum class Longer { Refused, Cut };

RegularRead readUpTo(const QByteArray &path, qint64 maxSize, int extraFlags, Longer longer)
{
    RegularRead read;
    auto refuse = [&read](const QByteArray &why) {
        read.result = RegularRead::Refused;
        read.bytes.clear();
        read.why = why;
        return read;
    };
    QByteArray why;
    const int fd = openRegular(path, O_RDONLY | extraFlags, 0, &why);
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        if (error == ELOOP && ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            why = "is a link";
        return error == ENOENT ? read : refuse(why);
    }
    const QByteArray tooLarge = "holds more than the " + QByteArray::number(maxSize) + " bytes it may";
    struct stat st {};
    if (longer == Longer::Refused && ::fstat(fd, &st) == 0 && st.st_size > maxSize) {
        ::close(fd);
        return refuse(tooLarge);
    }
    // The file may grow while it is read: no more than one chunk past the
    // limit is ever taken in.
    char chunk[65536];
    for (;;) {
        // A cut read asks for no byte past the limit.
        const qint64 wanted =
            longer == Longer::Cut ? qMin<qint64>(sizeof chunk, maxSize - read.bytes.size()) : qint64(sizeof chunk);
        if (wanted <= 0)
            break;
        const ssize_t n = ::read(fd, chunk, size_t(wanted));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return refuse(QByteArray("cannot be read: ") + std::strerror(error));
        }
        if (n == 0)
            break;
        read.bytes.append(chunk, qsizetype(n));
        if (read.bytes.size() > maxSize) {
            ::close(fd);
            return refuse(tooLarge);
        }
    }
    ::close(fd);
    read.result = RegularRead::Read;
    return read;
}

} // namespace

RegularRead readRegular(const QByteArray &path, qint64 maxSize, int extraFlags)
{
    return readUpTo(path, maxSize, extraFlags, Longer::Refused);
}

RegularRead readRegularStart(const QByteArray &path, qint64 maxSize, int extraFlags)
{
    return readUpTo(path, maxSize, extraFlags, Longer::Cut);
}

} // namespace hostio
