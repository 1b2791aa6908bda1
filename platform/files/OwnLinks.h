#pragma once

#include <QByteArray>

#include <sys/types.h>

// Links at the names of files that a program adds to or writes where they
// stand (its history, its log). A link that the user made there (to keep a
// growing file on another disk, say) is the user's choice and is followed, as
// every program follows it. A link that someone else could have put there is
// refused: one that belongs to another user, or one in a folder that others
// can write, where anyone may put a link in a file's place to make the
// program write whatever file the link names.
//
// The decision is made on the folders and links actually opened (descriptors,
// not names looked up again), so nothing can swap a link between the check
// and the open: a link is followed only where nobody but the user (or root)
// can change what stands at its name.
namespace hostio {

// Why a link may not be followed, or nullptr when it is the user's own: it
// belongs to the user or to root, and stands in a folder that belongs to the
// user or to root and that neither its group nor others may write.
const char *linkRefusal(uid_t user, uid_t linkOwner, uid_t folderOwner, mode_t folderMode);

// Where a file at path is: path itself when no link stands at its name, or
// the file that the links there name, each of them the user's own. path is
// then the full name of that file through the folder actually reached (no
// link in any of its parts, where /proc tells the folder's name).
struct LinkTarget {
    enum Outcome {
        Reached,    // path is where the file is (or is to be made)
        NotOwn,     // a link on the way is not the user's own; path is the path given
        Unreachable // a link of the user's own leads nowhere (its folder is missing); path is the path given
    };
    Outcome outcome = Reached;
    QByteArray path;
    QByteArray why; // NotOwn, Unreachable: why in words, as "is a link of another user"
};
LinkTarget followOwnLinks(const QByteArray &path);

// Opens the file at path with the open(2) flags given (what openRegular adds
// is added), following the user's own links at its name (a link that names
// nothing yet names the file O_CREAT makes). A link that is not the user's
// own is refused with errno ELOOP and why telling whose it is or where it
// stands; anything but a regular file is refused as openRegular refuses it.
int openThroughOwnLinks(const QByteArray &path, int flags, mode_t mode = 0600, QByteArray *why = nullptr);

} // namespace hostio
