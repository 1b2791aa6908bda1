#include "platform/runtime/widgets/SessionEnd.h"

#include "platform/runtime/MsgBox.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace vb {

namespace {
int g_signalPipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1); // non-blocking: never stalls
    errno = saved;
}

struct Handler {
    QPointer<QObject> context;
    std::function<void()> run;
};

std::vector<Handler> &handlers()
{
    static std::vector<Handler> list;
    return list;
}

// Runs every registered handler once; a second signal after that ends the
// program the usual way, so a hung exit can still be stopped.
void runHandlers()
{
    for (int sig : kSignals)
        ::signal(sig, SIG_DFL);
    // A box on the screen would hold the program until someone answered it.
    EndMessageBoxes();
    std::vector<Handler> pending;
    pending.swap(handlers());
    for (const Handler &handler : pending)
        if (handler.context)
            handler.run();
}

void catchSignals()
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
}

bool installSignalPipe()
{
    if (g_signalPipe[0] >= 0)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0)
        return false;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buffer[16];
        while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        runHandlers();
    });
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QObject::connect(gui, &QGuiApplication::commitDataRequest, gui, [](QSessionManager &) { runHandlers(); });
    return true;
}
} // namespace

void onSessionEnd(QObject *context, std::function<void()> handler)
{
    if (!installSignalPipe())
        return;
    std::erase_if(handlers(), [](const Handler &h) { return !h.context; });
    handlers().push_back({context, std::move(handler)});
    // Caught again should a handler come after an end that ran.
    catchSignals();
}

} // namespace vb
