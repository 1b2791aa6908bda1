/*
 * Keeps the application's process-wide facts in one shared state: the host executable path, looked
 * up once from the running program unless set, the command-line text, and the cached result of the
 * instance check. Path and EXEName both derive from the host path. The descriptive texts come from
 * the program's own version data, and ProductName falls back to EXEName. PrevInstance takes the
 * instance lock on its first call and remembers whether another process already held it.
 */
#include "platform/runtime/App.h"

#include "platform/files/InstanceLock.h"
#include "platform/files/Paths.h"
#include "platform/files/ProgramFile.h"
#include "platform/runtime/VersionInfo.h"

#include <QFileInfo>
#include <QStringList>

namespace vb {

namespace {
struct AppState {
    QString hostExecutable;
    QString commandLine;
    bool instanceChecked = false;
    bool previousInstance = false;
};

AppState &state()
{
    // Built on first use and shared by every function here.
    static AppState s;
    return s;
}

QString hostExecutable()
{
    AppState &s = state();
    // Empty means not yet known, so setting an empty path makes the next call look up the running
    // program again.
    if (s.hostExecutable.isEmpty())
        s.hostExecutable = winfile::runningProgramFile();
    return s.hostExecutable;
}

QString field(const char *key, const QString &fallback = {})
{
    QString v = VersionInfo::own().value(QString::fromLatin1(key));
    // A field that is present but empty counts as missing and yields the fallback.
    return v.isEmpty() ? fallback : v;
}
} // namespace

namespace App {

QString Path() { return winpath::fromHost(QFileInfo(hostExecutable()).absolutePath()); }

// Only the last suffix is dropped: a host "my.tool.exe" gives "my.tool".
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
    if (!s.instanceChecked) {
        // Marked before the lock is taken, so every later call returns the first answer without
        // taking the lock again.
        s.instanceChecked = true;
        // Held until the process itself ends, after everything its exit
        // writes: never destroyed. Where no mark can be kept (reported), the
        // program runs as the first.
        static auto *lock = new winfile::InstanceLock;
        // Any outcome other than HeldByAnother, including a lock that could not be kept, counts as
        // being the first instance.
        s.previousInstance = lock->take(EXEName()) == winfile::InstanceLock::HeldByAnother;
    }
    return s.previousInstance;
}

bool InstanceRunning(const QString &exeName) { return winfile::InstanceLock::isHeld(exeName); }

void setHostExecutable(const QString &hostFilePath) { state().hostExecutable = hostFilePath; }

} // namespace App

QString Command() { return state().commandLine; }

void setCommandLine(int argc, char **argv)
{
    QStringList parts;
    // Starts at 1 to skip the program name. The arguments are joined with single spaces, so an
    // argument "a b" reads back the same as two arguments.
    for (int i = 1; i < argc; ++i)
        parts << QString::fromLocal8Bit(argv[i]);
    // With no arguments the text is empty.
    state().commandLine = parts.join(' ');
}

void setCommandLine(const QString &commandLine) { state().commandLine = commandLine; }

} // namespace vb
