#pragma once

#include <QByteArray>

#include <sys/types.h>

// Opening files that must be ordinary files, on host paths. A named pipe put
// in a file's place would hold an open (and the whole program with it) until
// some writer comes; a device such as /dev/zero never ends a read. Both are
// refused before anything waits on them.
namespace hostio {

// What stands in a file's place when it is not a regular file, in words:
// "a folder", "a named pipe", "a device", "a socket".
const char *kindOf(mode_t mode);

// Opens a host path with the open(2) flags given (close-on-exec, no
// controlling terminal and no waiting are added) and keeps the descriptor only
// when it names a regular file. -1 otherwise, with errno set and why (when
// given) telling the reason in words, such as "is a named pipe".
int openRegular(const QByteArray &path, int flags, mode_t mode = 0600, QByteArray *why = nullptr);
// The same for a name in the folder open as `folder` (openat(2)).
int openRegularAt(int folder, const QByteArray &name, int flags, mode_t mode = 0600, QByteArray *why = nullptr);

// A regular file read whole, provided it holds at most a given size.
// extraFlags go to the open (O_NOFOLLOW: a link at the path is refused).
struct RegularRead {
    enum Result { Read, Missing, Refused };
    Result result = Missing;
    QByteArray bytes; // Read: the file's contents
    QByteArray why;   // Refused: the reason in words
};
RegularRead readRegular(const QByteArray &path, qint64 maxSize, int extraFlags = 0);
// The first maxSize bytes of a regular file, or all of it when it is shorter:
// a longer file is not refused, and no byte past the limit is read.
RegularRead readRegularStart(const QByteArray &path, qint64 maxSize, int extraFlags = 0);

} // namespace hostio
