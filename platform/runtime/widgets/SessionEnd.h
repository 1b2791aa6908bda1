#pragma once

#include <functional>

namespace vb {

// Runs the handler once when the user's session ends: the session manager asks
// the program to save its data, or the system sends SIGTERM or SIGHUP (log-off
// and shutdown) or SIGINT. The handler runs on the window thread.
void onSessionEnd(std::function<void()> handler);

// True once the session's end has been announced: nobody is left to answer a
// question, so none should be asked.
bool sessionEnding();

} // namespace vb
