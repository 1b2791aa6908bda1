/*
 * Runs a session-end handler at most once, on whichever comes first: the session manager's save
 * request, or SIGTERM, SIGHUP or SIGINT. A signal only writes a byte to a socket pair, and a
 * notifier on the read end then runs the handler from the event loop.
 */
#include "platform/runtime/SessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vb {

namespace {
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}
} // namespace

void onSessionEnd(std::function<void()> handler)
{
    auto shared = std::make_shared<std::function<void()>>(std::move(handler));
    auto once = [shared] {
        if (*shared) {
            // The handler is moved out and cleared before it runs, so a second route that fires
            // during the handler finds it empty.
            auto run = std::move(*shared);
            *shared = nullptr;
            run();
        }
    };
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QObject::connect(gui, &QGuiApplication::commitDataRequest, gui, [once](QSessionManager &) { once(); });

    if (g_signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [once] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        once();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupted instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(sig, &action, nullptr);
}

} // namespace vb
