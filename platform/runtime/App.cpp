#include "platform/runtime/App.h"

#include "platform/files/Paths.h"
#include "platform/files/ProgramFile.h"
#include "platform/files/RegularFile.h"
#include "platform/files/Root.h"
#include "platform/runtime/VersionInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vb {

namespace {
struct AppState {
    QString hostExecutable;
    QString commandLine;
    int instanceLockFd = -1;
    bool instanceChecked = false;
    bool previousInstance = false;
};

AppState &state()
{
    static AppState s;
    return s;
}

QString hostExecutable()
{
    AppState &s = state();
    if (s.hostExecutable.isEmpty())
        s.hostExecutable = winfile::runningProgramFile();
    return s.hostExecutable;
}

// The lock a running program holds, one per executable name.
QString instanceLockPath(const QString &exeName) { return platformRoot() + "/run/" + exeName.toLower() + ".instance"; }

QString field(const char *key, const QString &fallback = {})
{
    QString v = VersionInfo::own().value(QString::fromLatin1(key));
    return v.isEmpty() ? fallback : v;
}
} // namespace

namespace App {

QString Path() { return winpath::fromHost(QFileInfo(hostExecutable()).absolutePath()); }

QString EXEName() { return QFileInfo(hostExecutable()).completeBaseName(); }

QString ProductName() { return field("ProductName", EXEName()); }
QString CompanyName() { return field("CompanyName"); }
QString Comments() { return field("Comments"); }
QString FileDescription() { return field("FileDescription"); }
QString LegalCopyright() { return field("LegalCopyright"); }
int Major() { return VersionInfo::own().number("Major"); }
int Minor() { return VersionInfo::own().number("Minor"); }
int Revision() { return VersionInfo::own().number("Revision"); }
QString Title() { return ProductName(); }

bool PrevInstance()
{
    AppState &s = state();
    if (s.instanceChecked)
        return s.previousInstance;
    s.instanceChecked = true;
    QDir().mkpath(platformRoot() + "/run");
    const int fd =
        ::open(QFile::encodeName(instanceLockPath(EXEName())).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return s.previousInstance = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return s.previousInstance = true;
    }
    s.instanceLockFd = fd; // held for the life of the process
    return s.previousInstance = false;
}

bool InstanceRunning(const QString &exeName)
{
    if (exeName.isEmpty() || exeName.contains('/') || exeName.contains(QChar(0)))
        return false;
    // Opened without creating it (no lock file means nothing runs) and
    // without waiting: a named pipe in its place must not hold the caller.
    const int fd = hostio::openRegular(QFile::encodeName(instanceLockPath(exeName)), O_RDONLY);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // also lets go of the shared lock just taken, if any
    return held;
}

void setHostExecutable(const QString &hostFilePath) { state().hostExecutable = hostFilePath; }

} // namespace App

QString Command() { return state().commandLine; }

void setCommandLine(int argc, char **argv)
{
    QStringList parts;
    for (int i = 1; i < argc; ++i)
        parts << QString::fromLocal8Bit(argv[i]);
    state().commandLine = parts.join(' ');
}

void setCommandLine(const QString &commandLine) { state().commandLine = commandLine; }

} // namespace vb
