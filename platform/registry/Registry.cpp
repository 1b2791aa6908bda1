#include "platform/registry/Registry.h"

#include "platform/files/RegularFile.h"
#include "platform/files/Root.h"
#include "platform/files/SafeWrite.h"
#include "platform/registry/Hive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using registry::Key;

namespace {

constexpr REGSAM kWriteAccess = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | 0x20 /*create link*/ | 0x10000 /*delete*/ |
                                0x40000 /*write DAC*/ | 0x80000 /*write owner*/;

struct FileSignature {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{};
    timespec ctime{};

    bool operator==(const FileSignature &o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// A parsed hive and the file it was read from. The file stays open while it
// is cached, so that its inode cannot be reused by a later save and make a
// changed hive look unchanged.
struct CachedHive {
    std::unique_ptr<Key> root;
    FileSignature signature;
    bool valid = false;
    int fd = -1;
    bool reported = false; // the hive's fault was told on stderr
    // Another number each time the tree is read again or changed.
    std::uint64_t generation = 0;

    void forget()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        valid = false;
    }
};

struct Handle {
    HKEY root = 0;
    QStringList path;
    REGSAM access = 0;
};

std::mutex g_mutex;
std::map<QString, CachedHive> g_hives;
std::map<HKEY, Handle> g_handles;
HKEY g_nextHandle = 0x1000;
std::uint64_t g_lastGeneration = 0;

const char *hiveName(HKEY root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT:
        return "classes";
    case HKEY_CURRENT_USER:
        return "user";
    case HKEY_LOCAL_MACHINE:
        return "system";
    case HKEY_USERS:
        return "users";
    case HKEY_CURRENT_CONFIG:
        return "config";
    default:
        return nullptr;
    }
}

FileSignature signatureOf(const struct stat &st)
{
    FileSignature sig;
    sig.dev = st.st_dev;
    sig.ino = st.st_ino;
    sig.size = st.st_size;
    sig.mtime = st.st_mtim;
    sig.ctime = st.st_ctim;
    return sig;
}

// Files of the registry are the owner's alone, whatever the umask says.
constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;

// Flags for every open of a registry file: a named pipe or a device put in a
// file's place must not block the call (and with it the whole program).
constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// Creates a file of mode 0600 exactly; -1 when it exists or cannot be made.
int createPrivate(const QByteArray &path, int access)
{
    const int fd = ::open(path.constData(), access | O_CREAT | O_EXCL | kOpenFlags, kFileMode);
    if (fd >= 0)
        ::fchmod(fd, kFileMode);
    return fd;
}

class HiveLock {
public:
    explicit HiveLock(const QByteArray &lockPath)
    {
        fd_ = ::open(lockPath.constData(), O_RDWR | kOpenFlags);
        if (fd_ < 0 && errno == ENOENT) {
            fd_ = createPrivate(lockPath, O_RDWR);
            if (fd_ < 0 && errno == EEXIST) // another process made it first
                fd_ = ::open(lockPath.constData(), O_RDWR | kOpenFlags);
        }
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        int rc;
        while ((rc = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) { // no lock, no access: a call without it could lose a write
            error_ = errno;
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~HiveLock()
    {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    bool ok() const { return fd_ >= 0; }
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

// A hive read from its file, or why it could not be.
struct HiveRead {
    int fd = -1; // left open on success
    QByteArray text;
    FileSignature signature;
    LONG error = ERROR_SUCCESS;
    QByteArray why;
};

// Opens the hive and reads it whole, provided it is a regular file.
HiveRead readAll(const QByteArray &path)
{
    HiveRead read;
    auto fail = [&](LONG error, const QByteArray &why) {
        if (read.fd >= 0)
            ::close(read.fd);
        read.fd = -1;
        read.error = error;
        read.why = why;
        return read;
    };
    read.fd = ::open(path.constData(), O_RDONLY | kOpenFlags);
    if (read.fd < 0)
        return fail(ERROR_ACCESS_DENIED, QByteArray("cannot be read: ") + std::strerror(errno));
    struct stat st {};
    if (::fstat(read.fd, &st) != 0)
        return fail(ERROR_ACCESS_DENIED, QByteArray("cannot be read: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return fail(ERROR_BADDB, QByteArray("is ") + hostio::kindOf(st.st_mode) + ", not a registry file");
    read.signature = signatureOf(st);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(read.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(ERROR_ACCESS_DENIED, QByteArray("cannot be read: ") + std::strerror(errno));
        if (n == 0)
            break;
        read.text.append(buffer, int(n));
    }
    return read;
}

// The process id in the name of a save's temporary file of this hive
// ("user.reg.tmp4242"), or 0 when the name is not one.
pid_t temporaryOwner(const char *entry, const QByteArray &prefix)
{
    if (std::strncmp(entry, prefix.constData(), size_t(prefix.size())) != 0)
        return 0;
    const char *digits = entry + prefix.size();
    if (!*digits || std::strlen(digits) > 9)
        return 0;
    pid_t pid = 0;
    for (const char *d = digits; *d; ++d) {
        if (*d < '0' || *d > '9')
            return 0;
        pid = pid * 10 + (*d - '0');
    }
    return pid;
}

// Deletes the temporary files that saves of this hive left behind when their
// process was killed. Runs under the hive's lock, which every save holds from
// its temporary file's creation to its rename, so no file found here is being
// written; a file whose process still lives is kept all the same.
void removeStaleTemporaries(const QByteArray &folder, const QByteArray &hiveFileName)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const QByteArray prefix = hiveFileName + ".tmp";
    while (const dirent *entry = ::readdir(dir)) {
        const pid_t pid = temporaryOwner(entry->d_name, prefix);
        if (pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH)
            continue; // alive (or not ours to ask about)
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// Writes the hive through a temporary file and a rename, so that a reader in
// another process sees either the old or the new file, never a part of one.
// The temporary file is named after the process ("user.reg.tmp4242"), which
// is how removeStaleTemporaries knows the ones killed saves left.
bool writeAtomically(const QByteArray &path, const QByteArray &bytes)
{
    hostio::Replacement file(path, kFileMode, path + ".tmp" + QByteArray::number(::getpid()));
    // The owner's alone, whatever the umask, and whatever mode the old file had.
    return file.open() && ::fchmod(file.handle(), kFileMode) == 0 && file.write(bytes) && file.commit();
}

// Whether an operation only reads the tree or may change it.
enum class HiveUse { Read, Write };

// Runs one registry operation on a hive: lock, bring the cached tree up to
// date with the file, operate, and save when the operation changed the tree.
// op(Key &root, bool &changed) returns the call's result code.
// When used is given, it is set to the cached hive the operation ran on.
template <typename Op> LONG withHive(HKEY root, Op op, HiveUse use = HiveUse::Write, CachedHive **used = nullptr)
{
    const char *name = hiveName(root);
    if (!name)
        return ERROR_INVALID_HANDLE;
    const QString platformRoot = vb::platformRoot();
    const QByteArray folder = QFile::encodeName(platformRoot + "/registry");
    const QByteArray fileName = QByteArray(name) + ".reg";
    const QByteArray path = folder + '/' + fileName;

    CachedHive &hive = g_hives[QFile::decodeName(path)];
    if (used)
        *used = &hive;
    // A hive that cannot be used fails every call (so that callers take their
    // failure paths) and says why once, instead of running on defaults and
    // dropping every save without a word. Nothing at its path is touched: it
    // was put there by someone, and may be theirs.
    auto unusable = [&](LONG error, const QByteArray &file, const QByteArray &why) {
        hive.forget();
        if (!hive.reported)
            std::fprintf(stderr, "%s: %s; the registry calls on this hive fail until it is moved away\n",
                         file.constData(), why.constData());
        hive.reported = true;
        return error;
    };
    // A read of a hive whose file is still the one the cached tree was read
    // from needs no lock: the file is only ever replaced whole (a rename),
    // and the cached file is held open, so no later file can take its
    // identity. A program that reads a value every few seconds then makes
    // one stat instead of an open, a lock, a stat and a close.
    if (use == HiveUse::Read && hive.valid && hive.fd >= 0) {
        struct stat now {};
        if (::stat(path.constData(), &now) == 0 && S_ISREG(now.st_mode) && hive.signature == signatureOf(now)) {
            bool changed = false;
            const LONG result = op(*hive.root, changed);
            Q_ASSERT(!changed);
            return result;
        }
    }
    const QByteArray lockPath = path + ".lock";
    std::optional<HiveLock> lock(std::in_place, lockPath);
    // The folder is made when the lock cannot be had for want of it, not
    // tried at every call: some programs read the registry every few seconds.
    if (!lock->ok() && lock->error() == ENOENT) {
        bool made = ::mkdir(folder.constData(), kFolderMode) == 0;
        if (!made && errno == ENOENT) {
            QDir().mkpath(platformRoot);
            made = ::mkdir(folder.constData(), kFolderMode) == 0;
        }
        if (made) // the umask may have narrowed it
            ::chmod(folder.constData(), kFolderMode);
        lock.emplace(lockPath);
    }
    if (!lock->ok())
        return unusable(ERROR_ACCESS_DENIED, lockPath, QByteArray("cannot be locked: ") + std::strerror(lock->error()));
    struct stat now {};
    if (::stat(path.constData(), &now) != 0) {
        if (errno != ENOENT)
            return unusable(ERROR_BADDB, path, QByteArray("cannot be examined: ") + std::strerror(errno));
        hive.forget();
        hive.root = std::make_unique<Key>();
        hive.signature = FileSignature{};
        hive.valid = true;
        hive.generation = ++g_lastGeneration;
    } else if (!S_ISREG(now.st_mode)) {
        // Checked before any open: opening a named pipe can wait for ever,
        // and reading a device such as /dev/zero never ends.
        return unusable(ERROR_BADDB, path, QByteArray("is ") + hostio::kindOf(now.st_mode) + ", not a registry file");
    } else if (!hive.valid || !(hive.signature == signatureOf(now))) {
        hive.forget();
        HiveRead read = readAll(path);
        if (read.fd < 0)
            return unusable(read.error, path, read.why);
        int line = 0;
        QString error;
        std::unique_ptr<Key> parsed = registry::parse(read.text, &line, &error);
        if (!parsed) {
            ::close(read.fd);
            const QByteArray aside = path + ".corrupt-" +
                                     QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toLatin1() + "-" +
                                     QByteArray::number(::getpid());
            if (!hive.reported)
                std::fprintf(stderr, "%s:%d: %s\n", path.constData(), line, error.toLocal8Bit().constData());
            if (::rename(path.constData(), aside.constData()) != 0)
                return unusable(ERROR_BADDB, path,
                                QByteArray("cannot be read and cannot be moved aside: ") + std::strerror(errno));
            std::fprintf(stderr, "%s: moved aside to %s; the hive starts empty\n", path.constData(), aside.constData());
            hive.root = std::make_unique<Key>();
            hive.signature = FileSignature{};
        } else {
            hive.root = std::move(parsed);
            hive.signature = read.signature;
            hive.fd = read.fd;
        }
        hive.valid = true;
        hive.generation = ++g_lastGeneration;
    }
    hive.reported = false; // usable again: a later fault deserves its own message

    bool changed = false;
    const LONG result = op(*hive.root, changed);
    if (changed) {
        hive.generation = ++g_lastGeneration;
        removeStaleTemporaries(folder, fileName);
        const bool saved = writeAtomically(path, registry::serialize(*hive.root));
        // Pin the file just written (or, after a failure, read it again next time).
        hive.forget();
        if (!saved)
            return ERROR_ACCESS_DENIED;
        const int fd = ::open(path.constData(), O_RDONLY | kOpenFlags);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            hive.signature = signatureOf(st);
            hive.fd = fd;
            hive.valid = true;
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
    return result;
}

Key *walk(Key &root, const QStringList &parts)
{
    Key *key = &root;
    for (const QString &part : parts) {
        key = key->child(part);
        if (!key)
            return nullptr;
    }
    return key;
}

bool isPredefined(HKEY h) { return hiveName(h) != nullptr; }

// The root and path a handle stands for; nothing for an unknown handle.
std::optional<Handle> resolve(HKEY hKey)
{
    if (isPredefined(hKey))
        return Handle{hKey, {}, KEY_ALL_ACCESS};
    auto it = g_handles.find(hKey);
    if (it == g_handles.end())
        return std::nullopt;
    return it->second;
}

HKEY newHandle(HKEY root, const QStringList &path, REGSAM access)
{
    HKEY h = g_nextHandle++;
    if (g_nextHandle >= 0x7fffffff)
        g_nextHandle = 0x1000;
    g_handles[h] = Handle{root, path, access};
    return h;
}

QByteArray valueName(const char *name) { return name ? QByteArray(name) : QByteArray(); }

// Runs op(tree, key, changed) on the key an open handle stands for, once the
// handle is known to carry the access the operation needs.
template <typename Op> LONG onKey(HKEY hKey, REGSAM needed, HiveUse use, Op op)
{
    std::lock_guard guard(g_mutex);
    const std::optional<Handle> handle = resolve(hKey);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    if ((handle->access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    return withHive(
        handle->root,
        [&](Key &tree, bool &changed) -> LONG {
            Key *key = walk(tree, handle->path);
            return key ? op(tree, *key, changed) : ERROR_KEY_DELETED;
        },
        use);
}

// Opens (or, with create, makes) the key subKey below an open handle.
LONG openOrCreate(HKEY hKey, const char *subKey, REGSAM samDesired, bool create, HKEY *phkResult,
                  DWORD *lpdwDisposition)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard guard(g_mutex);
    std::optional<Handle> handle = resolve(hKey);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    const QStringList path = handle->path + registry::splitPath(QString::fromUtf8(subKey ? subKey : ""));
    if (path.size() > registry::MaxKeyDepth)
        return ERROR_INVALID_PARAMETER;
    for (const QString &part : path)
        if (part.size() > registry::MaxKeyNameLength)
            return ERROR_INVALID_PARAMETER;
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    const LONG rc = withHive(
        handle->root,
        [&](Key &tree, bool &changed) -> LONG {
            Key *key = &tree;
            for (const QString &part : path) {
                Key *next = key->child(part);
                if (!next) {
                    if (!create)
                        return ERROR_FILE_NOT_FOUND;
                    if (key->readOnly)
                        return ERROR_ACCESS_DENIED;
                    next = key->addChild(part);
                    changed = true;
                    disposition = REG_CREATED_NEW_KEY;
                }
                key = next;
            }
            if (key->readOnly && (samDesired & kWriteAccess))
                return ERROR_ACCESS_DENIED;
            return ERROR_SUCCESS;
        },
        create ? HiveUse::Write : HiveUse::Read);
    if (rc != ERROR_SUCCESS)
        return rc;
    *phkResult = newHandle(handle->root, path, samDesired);
    if (lpdwDisposition)
        *lpdwDisposition = disposition;
    return ERROR_SUCCESS;
}

} // namespace

LONG RegOpenKeyExA(HKEY hKey, const char *lpSubKey, DWORD, REGSAM samDesired, HKEY *phkResult)
{
    return openOrCreate(hKey, lpSubKey, samDesired, false, phkResult, nullptr);
}

LONG RegOpenKeyA(HKEY hKey, const char *lpSubKey, HKEY *phkResult)
{
    return RegOpenKeyExA(hKey, lpSubKey, 0, KEY_ALL_ACCESS, phkResult);
}

LONG RegCreateKeyExA(HKEY hKey, const char *lpSubKey, DWORD, const char *, DWORD, REGSAM samDesired, void *,
                     HKEY *phkResult, DWORD *lpdwDisposition)
{
    return openOrCreate(hKey, lpSubKey, samDesired, true, phkResult, lpdwDisposition);
}

LONG RegQueryValueExA(HKEY hKey, const char *lpValueName, DWORD *, DWORD *lpType, BYTE *lpData, DWORD *lpcbData)
{
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    return onKey(hKey, 0, HiveUse::Read, [&](Key &, Key &key, bool &) -> LONG {
        const registry::Value *value = key.findValue(valueName(lpValueName));
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        if (lpType)
            *lpType = value->type;
        const DWORD size = DWORD(value->data.size());
        if (!lpData) {
            if (lpcbData)
                *lpcbData = size;
            return ERROR_SUCCESS;
        }
        if (*lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        if (size)
            std::memcpy(lpData, value->data.constData(), size);
        *lpcbData = size;
        return ERROR_SUCCESS;
    });
}

LONG RegSetValueExA(HKEY hKey, const char *lpValueName, DWORD, DWORD dwType, const BYTE *lpData, DWORD cbData)
{
    if (cbData && !lpData)
        return ERROR_INVALID_PARAMETER;
    return onKey(hKey, KEY_SET_VALUE, HiveUse::Write, [&](Key &tree, Key &key, bool &changed) -> LONG {
        if (key.readOnly || &key == &tree)
            return ERROR_ACCESS_DENIED;
        key.setValue(valueName(lpValueName), dwType, QByteArray(reinterpret_cast<const char *>(lpData), int(cbData)));
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueA(HKEY hKey, const char *lpValueName)
{
    return onKey(hKey, KEY_SET_VALUE, HiveUse::Write, [&](Key &, Key &key, bool &changed) -> LONG {
        if (key.readOnly)
            return ERROR_ACCESS_DENIED;
        if (!key.removeValue(valueName(lpValueName)))
            return ERROR_FILE_NOT_FOUND;
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteKeyA(HKEY hKey, const char *lpSubKey)
{
    const QStringList sub = registry::splitPath(QString::fromUtf8(lpSubKey ? lpSubKey : ""));
    if (sub.isEmpty())
        return ERROR_ACCESS_DENIED;
    return onKey(hKey, 0, HiveUse::Write, [&](Key &, Key &key, bool &changed) -> LONG {
        Key *parent = walk(key, sub.mid(0, sub.size() - 1));
        Key *target = parent ? parent->child(sub.last()) : nullptr;
        if (!target)
            return ERROR_FILE_NOT_FOUND;
        if (!target->subkeys.empty() || target->readOnly || parent->readOnly)
            return ERROR_ACCESS_DENIED;
        parent->removeChild(sub.last());
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyA(HKEY hKey, DWORD dwIndex, char *lpName, DWORD cchName)
{
    if (!lpName)
        return ERROR_INVALID_PARAMETER;
    return onKey(hKey, 0, HiveUse::Read, [&](Key &, Key &key, bool &) -> LONG {
        if (dwIndex >= key.subkeys.size())
            return ERROR_NO_MORE_ITEMS;
        auto it = key.subkeys.begin();
        std::advance(it, dwIndex);
        const QByteArray name = it->second->name.toUtf8();
        if (DWORD(name.size()) + 1 > cchName)
            return ERROR_MORE_DATA;
        std::memcpy(lpName, name.constData(), size_t(name.size()) + 1);
        return ERROR_SUCCESS;
    });
}

LONG RegCloseKey(HKEY hKey)
{
    std::lock_guard guard(g_mutex);
    if (isPredefined(hKey))
        return ERROR_SUCCESS;
    return g_handles.erase(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

namespace registry {

QString hiveFile(HKEY root)
{
    const char *name = hiveName(root);
    return name ? vb::platformRoot() + "/registry/" + name + ".reg" : QString();
}

std::uint64_t hiveGeneration(HKEY root)
{
    std::lock_guard guard(g_mutex);
    CachedHive *hive = nullptr;
    const LONG rc = withHive(
        root, [](Key &, bool &) -> LONG { return ERROR_SUCCESS; }, HiveUse::Read, &hive);
    return rc == ERROR_SUCCESS && hive && hive->valid ? hive->generation : 0;
}

bool setKeyReadOnly(HKEY root, const QString &subKey, bool readOnly)
{
    std::lock_guard guard(g_mutex);
    const QStringList path = splitPath(subKey);
    return withHive(root, [&](Key &tree, bool &changed) -> LONG {
               Key *key = &tree;
               for (const QString &part : path)
                   key = key->addChild(part);
               key->readOnly = readOnly;
               changed = true;
               return ERROR_SUCCESS;
           }) == ERROR_SUCCESS;
}

void resetForTests()
{
    std::lock_guard guard(g_mutex);
    for (auto &[file, hive] : g_hives)
        hive.forget();
    g_hives.clear();
    g_handles.clear();
}

} // namespace registry
