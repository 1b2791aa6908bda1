#include "platform/registry/Registry.h"

#include "platform/files/Root.h"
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

#include <fcntl.h>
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

const char *hiveName(HKEY root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT: return "classes";
    case HKEY_CURRENT_USER: return "user";
    case HKEY_LOCAL_MACHINE: return "system";
    case HKEY_USERS: return "users";
    case HKEY_CURRENT_CONFIG: return "config";
    default: return nullptr;
    }
}

bool statFile(const QByteArray &path, FileSignature &sig)
{
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return false;
    sig.dev = st.st_dev;
    sig.ino = st.st_ino;
    sig.size = st.st_size;
    sig.mtime = st.st_mtim;
    sig.ctime = st.st_ctim;
    return true;
}

class HiveLock {
public:
    explicit HiveLock(const QByteArray &lockPath)
    {
        fd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return;
        int rc;
        while ((rc = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) { // no lock, no access: a call without it could lose a write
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

private:
    int fd_ = -1;
};

// Opens the hive and reads it whole; the descriptor is returned open (or -1).
int readAll(const QByteArray &path, QByteArray &out, FileSignature &signature)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return -1;
    }
    signature.dev = st.st_dev;
    signature.ino = st.st_ino;
    signature.size = st.st_size;
    signature.mtime = st.st_mtim;
    signature.ctime = st.st_ctim;
    out.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return -1;
        }
        if (n == 0)
            break;
        out.append(buffer, int(n));
    }
    return fd;
}

// Writes the hive through a temporary file and a rename, so that a reader in
// another process sees either the old or the new file, never a part of one.
bool writeAtomically(const QByteArray &path, const QByteArray &bytes)
{
    const QByteArray temp = path + ".tmp" + QByteArray::number(::getpid());
    ::unlink(temp.constData());
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qint64 done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        done += n;
    }
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(temp.constData(), path.constData()) != 0)
        ok = false;
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

// Runs one registry operation on a hive: lock, bring the cached tree up to
// date with the file, operate, and save when the operation changed the tree.
// op(Key &root, bool &changed) returns the call's result code.
template <typename Op>
LONG withHive(HKEY root, Op op)
{
    const char *name = hiveName(root);
    if (!name)
        return ERROR_INVALID_HANDLE;
    const QString folder = vb::platformRoot() + "/registry";
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QByteArray path = QFile::encodeName(folder + '/' + name + ".reg");
    HiveLock lock(path + ".lock");
    if (!lock.ok())
        return ERROR_ACCESS_DENIED;

    CachedHive &hive = g_hives[QFile::decodeName(path)];
    FileSignature now;
    if (!statFile(path, now)) {
        hive.forget();
        hive.root = std::make_unique<Key>();
        hive.signature = FileSignature{};
        hive.valid = true;
    } else if (!hive.valid || !(hive.signature == now)) {
        hive.forget();
        QByteArray text;
        FileSignature read;
        const int fd = readAll(path, text, read);
        if (fd < 0)
            return ERROR_ACCESS_DENIED;
        int line = 0;
        QString error;
        std::unique_ptr<Key> parsed = registry::parse(text, &line, &error);
        if (!parsed) {
            ::close(fd);
            const QByteArray aside = path + ".corrupt-" +
                                     QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toLatin1() + "-" +
                                     QByteArray::number(::getpid());
            std::fprintf(stderr, "%s:%d: %s\n", path.constData(), line, error.toLocal8Bit().constData());
            if (::rename(path.constData(), aside.constData()) != 0) {
                std::fprintf(stderr, "%s: cannot be read and cannot be moved aside: %s\n", path.constData(),
                             std::strerror(errno));
                return ERROR_BADDB;
            }
            std::fprintf(stderr, "%s: moved aside to %s; the hive starts empty\n", path.constData(),
                         aside.constData());
            hive.root = std::make_unique<Key>();
            hive.signature = FileSignature{};
        } else {
            hive.root = std::move(parsed);
            hive.signature = read;
            hive.fd = fd;
        }
        hive.valid = true;
    }

    bool changed = false;
    const LONG result = op(*hive.root, changed);
    if (changed) {
        const bool saved = writeAtomically(path, registry::serialize(*hive.root));
        // Pin the file just written (or, after a failure, read it again next time).
        hive.forget();
        if (!saved)
            return ERROR_ACCESS_DENIED;
        FileSignature written;
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0) {
            written.dev = st.st_dev;
            written.ino = st.st_ino;
            written.size = st.st_size;
            written.mtime = st.st_mtim;
            written.ctime = st.st_ctim;
            hive.signature = written;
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
template <typename Op>
LONG onKey(HKEY hKey, REGSAM needed, Op op)
{
    std::lock_guard guard(g_mutex);
    const std::optional<Handle> handle = resolve(hKey);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    if ((handle->access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    return withHive(handle->root, [&](Key &tree, bool &changed) -> LONG {
        Key *key = walk(tree, handle->path);
        return key ? op(tree, *key, changed) : ERROR_KEY_DELETED;
    });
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
    const LONG rc = withHive(handle->root, [&](Key &tree, bool &changed) -> LONG {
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
    });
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
    return onKey(hKey, 0, [&](Key &, Key &key, bool &) -> LONG {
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
    return onKey(hKey, KEY_SET_VALUE, [&](Key &tree, Key &key, bool &changed) -> LONG {
        if (key.readOnly || &key == &tree)
            return ERROR_ACCESS_DENIED;
        key.setValue(valueName(lpValueName), dwType, QByteArray(reinterpret_cast<const char *>(lpData), int(cbData)));
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueA(HKEY hKey, const char *lpValueName)
{
    return onKey(hKey, KEY_SET_VALUE, [&](Key &, Key &key, bool &changed) -> LONG {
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
    return onKey(hKey, 0, [&](Key &, Key &key, bool &changed) -> LONG {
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
    return onKey(hKey, 0, [&](Key &, Key &key, bool &) -> LONG {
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
