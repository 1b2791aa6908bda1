#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// A file's permission bits as a test checks them, and the umask a test sets.
namespace testsupport {

// The permission bits of the entry itself (a link's own, not its target's); 0 when it is missing.
inline mode_t modeOf(const QString &hostPath)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(hostPath).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets the process's umask for one scope.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : previous_(::umask(mask)) {}
    ~UmaskScope() { ::umask(previous_); }
    UmaskScope(const UmaskScope &) = delete;
    UmaskScope &operator=(const UmaskScope &) = delete;

private:
    mode_t previous_;
};

} // namespace testsupport
