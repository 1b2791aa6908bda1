#include "platform/runtime/App.h"

#include "platform/files/Paths.h"
#include "platform/files/ProgramFile.h"
#include "platform/files/Root.h"
#include "platform/runtime/VersionInfo.h"

#include <QCoreApplication>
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
    const QString lockPath = platformRoot() + "/run/" + EXEName().toLower() + ".instance";
    int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return s.previousInstance = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return s.previousInstance = true;
    }
    s.instanceLockFd = fd; // held for the life of the process
    return s.previousInstance = false;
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

namespace App {

bool InstanceRunning(const QString &exeName)
{
    if (exeName.isEmpty() || exeName.contains('/') || exeName.contains(QChar(0)))
        return false;
    const QString lockPath = platformRoot() + "/run/" + exeName.toLower() + ".instance";
    // Opened without blocking and without creating it: a FIFO put in its place
    // must not hang the caller, and no lock file means nothing runs.
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // also lets go of the shared lock just taken, if any
    return held;
}

} // namespace App

} // namespace vb
