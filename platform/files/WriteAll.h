#pragma once

#include <sys/types.h>

#include <cstddef>

// Writes on a host file descriptor that go on until every byte is written:
// a write interrupted by a signal, or one that took only part, goes on with
// the rest. False when a write fails (errno tells why) or writes nothing.
namespace hostio {

bool writeAll(int fd, const char *data, std::size_t size);
// The same at a place in the file (pwrite), leaving the file offset alone.
bool writeAllAt(int fd, const char *data, std::size_t size, off_t offset);

} // namespace hostio
