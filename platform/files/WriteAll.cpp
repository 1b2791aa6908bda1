/*
 * Loops a write until every byte is out, with one loop shared by write and pwrite; the callback
 * gets the count done so far, which pwrite adds to its offset.
 */
#include "platform/files/WriteAll.h"

#include <unistd.h>

#include <cerrno>

namespace hostio {

namespace {

template <typename Write> bool writeEvery(const char *data, std::size_t size, Write write)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(data + done, size - done, done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes ends the loop as a failure, so it cannot spin forever.
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

} // namespace

bool writeAll(int fd, const char *data, std::size_t size)
{
    return writeEvery(data, size,
                      [fd](const char *at, std::size_t left, std::size_t) { return ::write(fd, at, left); });
}

bool writeAllAt(int fd, const char *data, std::size_t size, off_t offset)
{
    return writeEvery(data, size, [fd, offset](const char *at, std::size_t left, std::size_t done) {
        return ::pwrite(fd, at, left, offset + off_t(done));
    });
}

} // namespace hostio
