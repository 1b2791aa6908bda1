#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QObject;

namespace vb {

// Lets pending window messages run (the runtime's DoEvents).
void DoEvents();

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
