#pragma once

#include <QByteArray>

#include <sys/types.h>

#include <cstddef>

// Writing files on host paths without ever writing through a symbolic link
// that stands in a file's place. A link put where a program keeps its files
// would otherwise make the program overwrite, or add to, whatever file the
// link names.
//
// A file written whole is replaced: its new content goes to a file of its own
// in the same folder, which then takes the name (rename). Whatever stood at
// the name, a link included, is replaced and never written to, and the name
// holds the old file or the new one, never a part of one. A file that is
// added to, or written over in place, is opened only when it is itself a
// regular file.
namespace hostio {

// Opens a file to write where it stands, with the open(2) flags given
// (O_NOFOLLOW is added, and what openRegular adds). A link at the path,
// dangling or not, is refused with errno ELOOP and why "is a link"; anything
// else that is not a regular file is refused as openRegular refuses it. A
// file that O_CREAT makes gets the mode, less the umask.
int openInPlace(const QByteArray &path, int flags, mode_t mode = 0600, QByteArray *why = nullptr);

// A file's new content, written to a file that is not yet under the file's
// name and given that name by commit(). Where the file system allows it the
// new file has no name at all until commit() (O_TMPFILE), so a process that
// ends before then leaves nothing behind; elsewhere it is a file beside the
// target named after it, made with O_EXCL and O_NOFOLLOW, which discard()
// (and the destructor) deletes.
class Replacement final {
public:
    // mode: the new file's permission bits (less the umask) when no regular
    // file has the name; one that has passes its own bits on, as an emptied
    // file would keep them.
    // temporary: a name of the caller's own (in the target's folder) for the
    // new file from the start, for a writer that recognises the files its
    // killed processes left behind by their names; a file left under that
    // name is deleted first. Empty: the new file is named as above.
    explicit Replacement(QByteArray path, mode_t mode = 0600, QByteArray temporary = {});
    ~Replacement();
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;

    // Makes the new file; false (why() tells why) when it cannot be made.
    bool open();
    // The new file's descriptor while it is open, for writes and fchmod.
    int handle() const { return fd_; }
    bool write(const char *data, std::size_t size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), std::size_t(bytes.size())); }
    // Puts the new file, flushed to the disk, under the name in one step,
    // then flushes the folder, so that the name still holds the new file
    // after a power cut. False when the name cannot be given: it then keeps
    // what it had. A folder that cannot be flushed after the rename fails
    // nothing: the name holds the new file already.
    bool commit();
    // Drops the new file; the name keeps what it had.
    void discard();
    const QByteArray &why() const { return why_; }

private:
    bool fail(const char *what, int error);
    QByteArray temporaryName();

    QByteArray path_;
    mode_t mode_;
    QByteArray fixedTemp_; // the caller's name for the new file, or empty
    int fd_ = -1;
    bool anonymous_ = false;
    QByteArray temp_; // the new file's own name, once it has one
    QByteArray why_;
};

// Replaces the file at path with one that holds bytes (see Replacement).
bool replaceFile(const QByteArray &path, const QByteArray &bytes, mode_t mode = 0600, QByteArray *why = nullptr);

// Replaces the file at `to` with a copy of the regular file `from`, with the
// source's permission bits.
bool copyFile(const QByteArray &from, const QByteArray &to, QByteArray *why = nullptr);

} // namespace hostio
