#pragma once

#include <QString>

namespace vb {

// The application object of the windowing runtime.
namespace App {
// The program's folder in the Windows path form (Z:\home\me\vantrel\build).
QString Path();
// The executable's file name without extension.
QString EXEName();
QString ProductName();
QString CompanyName();
QString Comments();
QString FileDescription();
QString LegalCopyright();
int Major();
int Minor();
int Revision();
// The title used by message boxes that give none of their own.
QString Title();
// True when another process of this program (same executable name) is running.
// The first call takes the instance lock (winfile::InstanceLock); it is held
// until the process ends.
bool PrevInstance();
// True while a process of the program named exeName (its executable's name
// without extension, as EXEName gives it) holds that program's instance lock:
// the program is running. A program taking the lock at that very moment is
// waited for and seen.
bool InstanceRunning(const QString &exeName);

// Test seams: the program's host folder and name default to the running
// executable's; tests and tools may set others.
void setHostExecutable(const QString &hostFilePath);
} // namespace App

// The program's command line after the program name, as one text.
QString Command();
void setCommandLine(int argc, char **argv);
void setCommandLine(const QString &commandLine);

} // namespace vb
