#pragma once

#include <functional>

namespace vb {

// Runs the handler once when the user's session ends: the session manager asks
// the program to save its data, or the system sends SIGTERM or SIGHUP (log-off
// and shutdown) or SIGINT. The handler runs on the window thread; a modal
// dialog still open after it (a question asked at start-up) is then rejected.
void onSessionEnd(std::function<void()> handler);

} // namespace vb
