#include "platform/files/OwnLinks.h"

#include "platform/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace hostio {

namespace {

// As many links in a row as the system itself follows.
constexpr int MaxLinks = 40;

// An entry of a folder that is held open: the place a name leads to.
struct Place {
    int folder = -1;       // opened with O_PATH
    QByteArray folderName; // how it was reached: the path given, then the links' texts
    QByteArray name;

    Place() = default;
    ~Place()
    {
        if (folder >= 0)
            ::close(folder);
    }
    Place(const Place &) = delete;
    Place &operator=(const Place &) = delete;
};

// Moves the place to what `path` names, taken from the folder `from` (a
// relative link's text is taken from the link's own folder). False, with
// errno set, when the folder of that name cannot be opened.
bool moveTo(Place &place, int from, const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folderPart = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    const int folder = ::openat(from, folderPart.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool fromPlace = place.folder >= 0 && from == place.folder;
    place.folderName = fromPlace && !path.startsWith('/') ? place.folderName + '/' + folderPart : folderPart;
    if (place.folder >= 0)
        ::close(place.folder);
    place.folder = folder;
    place.name = path.mid(slash + 1);
    return true;
}

enum class Step { Reached, NotOwn, Unreachable };

// Follows the user's own links at the place's name until it names something
// that is not a link, or nothing.
Step followFrom(Place &place, QByteArray &why)
{
    for (int links = 0;; ++links) {
        struct stat entry {};
        if (::fstatat(place.folder, place.name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(entry.st_mode))
            return Step::Reached; // what stands there, or nothing: the open tells which
        if (links == MaxLinks) {
            why = "is one of too many links in a row";
            errno = ELOOP;
            return Step::Unreachable;
        }
        struct stat folder {};
        if (::fstat(place.folder, &folder) != 0) {
            why = QByteArray("cannot be examined: ") + std::strerror(errno);
            return Step::Unreachable;
        }
        if (const char *refusal = linkRefusal(::geteuid(), entry.st_uid, folder.st_uid, folder.st_mode)) {
            why = refusal;
            errno = ELOOP;
            return Step::NotOwn;
        }
        // Only the user (or root) can change the link from here on: the
        // folder is theirs alone.
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(place.folder, place.name.constData(), target.data(), size_t(target.size()));
        if (n < 0 && errno == EINVAL)
            continue; // no longer a link: look again
        if (n <= 0 || n >= target.size()) {
            why = QByteArray("is a link that cannot be read: ") + std::strerror(n < 0 ? errno : ENAMETOOLONG);
            errno = n < 0 ? errno : ENAMETOOLONG;
            return Step::Unreachable;
        }
        target.truncate(n);
        if (!moveTo(place, place.folder, target)) {
            const int error = errno;
            why = "is a link to " + target + ", whose folder cannot be opened: " + std::strerror(error);
            errno = error;
            return Step::Unreachable;
        }
    }
}

// The folder's name with no link in any of its parts, as the system tells it.
QByteArray folderPathOf(const Place &place)
{
    char name[PATH_MAX];
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(place.folder);
    const ssize_t n = ::readlink(self.constData(), name, sizeof name);
    if (n <= 0 || size_t(n) >= sizeof name || name[0] != '/')
        return place.folderName;
    return QByteArray(name, qsizetype(n));
}

} // namespace

const char *linkRefusal(uid_t user, uid_t linkOwner, uid_t folderOwner, mode_t folderMode)
{
    if (linkOwner != user && linkOwner != 0)
        return "is a link of another user";
    if ((folderOwner != user && folderOwner != 0) || (folderMode & (S_IWGRP | S_IWOTH)) != 0)
        return "is a link in a folder that others can write";
    return nullptr;
}

LinkTarget followOwnLinks(const QByteArray &path)
{
    LinkTarget result;
    result.path = path;
    Place place;
    if (!moveTo(place, AT_FDCWD, path))
        return result; // no folder: nothing stands at the name, and the open tells why
    switch (followFrom(place, result.why)) {
    case Step::Reached:
        break;
    case Step::NotOwn:
        result.outcome = LinkTarget::NotOwn;
        return result;
    case Step::Unreachable:
        result.outcome = LinkTarget::Unreachable;
        return result;
    }
    const QByteArray folder = folderPathOf(place);
    result.path = (folder.endsWith('/') ? folder : folder + '/') + place.name;
    return result;
}

int openThroughOwnLinks(const QByteArray &path, int flags, mode_t mode, QByteArray *why)
{
    QByteArray reason;
    int error = ELOOP;
    for (int attempt = 0; attempt < MaxLinks; ++attempt) {
        Place place;
        if (!moveTo(place, AT_FDCWD, path)) {
            error = errno;
            reason = QByteArray("cannot be opened: ") + std::strerror(error);
            break;
        }
        if (followFrom(place, reason) != Step::Reached) {
            error = errno;
            break;
        }
        // O_NOFOLLOW: a link that has taken the name since is looked at anew.
        const int fd = openRegularAt(place.folder, place.name, flags | O_NOFOLLOW, mode, &reason);
        error = errno;
        if (fd >= 0)
            return fd;
        if (error != ELOOP)
            break;
        reason = "is a link that keeps changing";
    }
    if (why)
        *why = reason;
    errno = error;
    return -1;
}

} // namespace hostio
