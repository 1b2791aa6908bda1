#pragma once

#include <functional>

class QObject;

namespace vb {

// Runs the handler once when the user's session ends: the session manager asks
// the program to save its data, or the system sends SIGTERM or SIGHUP (log-off
// and shutdown) or SIGINT. The handler runs on the window thread, and only
// while context lives; it should end the program. Nobody is left to answer a
// question then: before any handler runs, every message box on the screen is
// closed as if dismissed and none is shown any more (EndMessageBoxes). A
// program that registers no handler ends by the signal's default action.
void onSessionEnd(QObject *context, std::function<void()> handler);

} // namespace vb
