#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QObject;

namespace vb {

// Lets pending window messages run (the runtime's DoEvents).
void DoEvents();

// Runs the program's main message loop (QCoreApplication::exec) and returns
// its exit code. Event loops other than this one are waits (see EndProgram).
int RunMessageLoop();

// Marks a wait that lets events run, for as long as it exists: a yield, or a
// wait for an answer from the network or the user, that processes events
// itself. DoEvents marks itself; an event loop of its own (a message box, a
// dialog, a wait for a reply) needs no mark.
class Waiting final {
public:
    Waiting();
    ~Waiting();
    Waiting(const Waiting &) = delete;
    Waiting &operator=(const Waiting &) = delete;
};

// Ends the program, called once its end has run (what it holds is saved, its
// windows are closed); the one call that ends it. Nothing that waits below
// may go on after that: when the end came through a wait (a yield, see
// Waiting, or an event loop other than the program's main loop: a step that
// showed a box, yielded or waited for an answer), the process ends here, with
// exit status 0, once the boxes that wait to be shown (see MsgBox) have been
// shown; so no step acts after the program's end. From the top of the main
// loop, the loop is told to end, and the program leaves it once the handler
// that called this returns. Before the main loop runs there is none to end:
// EndProgram returns, and the program does not start its loop.
void EndProgram();
// How the process ends from inside a wait: standard output and error are
// flushed and the process exits without unwinding the waits below. Tests,
// which must go on, install their own; nullptr restores the real one.
void setProcessEnd(std::function<void()> end);

// While one of these exists, DoEvents stays cheap for code that yields many
// times in a row: it delivers what is posted, asks the window system for new
// input at most every few milliseconds, and holds the windows' repaints back
// until the outermost scope ends, when each held window repaints once.
class CheapYields final {
public:
    CheapYields();
    ~CheapYields();
    CheapYields(const CheapYields &) = delete;
    CheapYields &operator=(const CheapYields &) = delete;
};

// Runs work when the outermost CheapYields scope ends, just before the held
// repaints are handed back, so that what it marks for repainting is painted
// in that same pass. Returns false (and runs nothing) when no scope is open.
// Work whose context object is gone by then is dropped.
bool whenYieldsEnd(QObject *context, std::function<void()> work);

// Milliseconds since the system started (GetTickCount). Tests may replace the
// source with a fake clock; nullptr restores the real one.
std::uint32_t GetTickCount();
void setTickSource(std::function<std::uint32_t()> source);

// Window coordinates: 15 twips to one pixel on both axes. Positions snap to
// the nearest pixel, halves to the even neighbour (as the runtime's whole-number
// conversions round); a position beyond a billion pixels (or not a number)
// stops at that bound.
constexpr int TwipsPerPixelX = 15;
constexpr int TwipsPerPixelY = 15;
int toPixels(double twips);
constexpr int toTwips(int pixels) { return pixels * TwipsPerPixelX; }

// An environment value as the system's programs see it: OS is "Windows_NT"
// (NT family only) and WinDir "C:\Windows" on the emulated system; other names
// come from the host.
QString Environ(const QString &name);

} // namespace vb
