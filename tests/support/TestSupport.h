#pragma once

#include "platform/runtime/MsgBox.h"

#include <QString>

#include <functional>
#include <vector>

// Every test runs in a fresh temporary folder: the platform root (registry
// hives, drive C:), HOME and the XDG folders all point into it, and message
// boxes are answered by a script. These helpers reach that per-test state.
namespace testsupport {

// The current test's temporary folder (host path) and platform root.
QString tempDir();
QString platformRoot();
// The scripted message boxes of the current test.
vb::ScriptedMessageBoxes &messageBoxes();
// How often the program's end (vb::EndProgram) came from inside a wait in
// the current test: the real end ends the process there, a test goes on.
int processEnds();
// Writes a file (creating folders) with the given bytes; returns its host path.
QString writeFile(const QString &hostPath, const QByteArray &bytes);
// The bytes of a file; empty when it cannot be read.
QByteArray readFile(const QString &hostPath);
// Lets the event loop run until done() holds; false when it still does not
// after the given time, a bound that only a lost event or a hang reaches.
bool waitUntil(const std::function<bool()> &done, int milliseconds = 5000);
// Runs work in a child process and kills the child delayUs microseconds after
// work called its ready function; returns the child's wait status.
int killAfter(const std::function<void(const std::function<void()> &ready)> &work, int delayUs);

// What a stray file may put where the monitor's instance lock file once was
// (<root>/run/vantrel.instance): a folder or a named pipe. put() puts it
// there; clearLockPlace() takes whatever stands there away again.
struct StrayAtLockPlace {
    const char *name;
    std::function<bool()> put;
};
QString lockPlace();
std::vector<StrayAtLockPlace> straysAtLockPlace();
void clearLockPlace();

} // namespace testsupport
