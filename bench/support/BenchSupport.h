#pragma once

#include <QString>

#include <functional>

// Every benchmark program runs like a test: on the offscreen platform, with a
// fresh temporary platform root and program folder, in an application object.
namespace benchsupport {

// The run's temporary folder (host path); the program folder is folder() + "/prog".
QString folder();
// Registers work to do once the application exists, before the benchmarks run
// (for example filling a fixture). Returns true, for use in a static initialiser.
bool addSetup(std::function<void()> setup);

} // namespace benchsupport
