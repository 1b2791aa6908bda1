// The monitor's start on a desktop, as a user sees it: the time from starting
// the program to its main window being mapped, with an empty history and with
// a long one due for a large purge (benchsupport::largeHistory: 10 million
// rows, 625 000 of them due), from a file as it is today and from one an
// earlier version left (whose first purge builds the index first). The runs
// of the cases alternate, after one run of each that is not counted.
// Then, with the debug log on, how long the purge takes once the window is up
// and how long the window takes meanwhile to answer the window manager's
// ping (_NET_WM_PING), which it can only do from its event loop; and how long
// the program takes to end when asked (SIGTERM) while the purge runs.
//
// Usage: bench_startup [RUNS] [PROGRAM] (default 5 runs of the monitor this
// benchmark was built with; PROGRAM names another build). Needs an X display with a window
// manager and a notification area (DISPLAY), such as Xvfb with openbox and
// trayer. Nothing leaves the machine: the update check is off and every
// address the monitor could reach is 127.0.0.1.
#include "bench/support/HistoryFixture.h"
#include "platform/files/Paths.h"
#include "platform/jet/Engine.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int MapTimeoutMs = 60000;
constexpr int PurgeTimeoutMs = 120000;
constexpr int PingEveryMs = 20;

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

// The desktop as the benchmark watches it.
class Desktop final {
public:
    bool open()
    {
        int screenNumber = 0;
        c_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(c_))
            return false;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&it);
        root_ = it.data->root;
        // New windows, and the answers to pings (which Qt sends to the root
        // window for those who watch its structure).
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        protocols_ = atom("WM_PROTOCOLS");
        ping_ = atom("_NET_WM_PING");
        netName_ = atom("_NET_WM_NAME");
        xcb_flush(c_);
        return true;
    }
    ~Desktop()
    {
        if (c_)
            xcb_disconnect(c_);
    }

    // Waits until a top-level window of that title and of at least 100 x 100
    // pixels (not a tray icon) is mapped; its id, or nothing after timeoutMs.
    std::optional<xcb_window_t> waitForMapped(const QByteArray &title, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            xcb_generic_event_t *event = nextEvent(timeoutMs - int(timer.elapsed()));
            if (!event)
                continue;
            std::optional<xcb_window_t> found;
            switch (event->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                // Each new top-level window is watched itself, so that its own
                // map is seen also once the window manager has framed it.
                const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
                const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(c_, created->window, XCB_CW_EVENT_MASK, &mask);
                xcb_flush(c_);
                if (isMappedWindow(created->window, title))
                    found = created->window;
                break;
            }
            case XCB_MAP_NOTIFY: {
                const auto *mapped = reinterpret_cast<xcb_map_notify_event_t *>(event);
                if (isMappedWindow(mapped->window, title))
                    found = mapped->window;
                break;
            }
            default:
                break;
            }
            std::free(event);
            if (found)
                return found;
        }
        return std::nullopt;
    }

    // Sends the window manager's ping to the window and waits for its answer;
    // the milliseconds it took, or nothing after timeoutMs.
    std::optional<double> ping(xcb_window_t window, int timeoutMs)
    {
        const std::uint32_t serial = ++serial_;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols_;
        message.data.data32[0] = ping_;
        message.data.data32[1] = serial;
        message.data.data32[2] = window;
        QElapsedTimer timer;
        timer.start();
        xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
        xcb_flush(c_);
        while (timer.elapsed() < timeoutMs) {
            xcb_generic_event_t *event = nextEvent(timeoutMs - int(timer.elapsed()));
            if (!event)
                continue;
            bool answered = false;
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *reply = reinterpret_cast<xcb_client_message_event_t *>(event);
                answered = reply->window == root_ && reply->data.data32[0] == ping_ && reply->data.data32[1] == serial;
            }
            std::free(event);
            if (answered)
                return timer.nsecsElapsed() / 1e6;
        }
        return std::nullopt;
    }

    // Lets the queue of events run empty (between runs).
    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c_))
            std::free(event);
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    xcb_generic_event_t *nextEvent(int timeoutMs)
    {
        if (xcb_generic_event_t *event = xcb_poll_for_event(c_))
            return event;
        pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
        if (::poll(&fd, 1, std::max(0, timeoutMs)) <= 0)
            return nullptr;
        return xcb_poll_for_event(c_);
    }

    QByteArray property(xcb_window_t window, xcb_atom_t name)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        QByteArray value;
        if (reply) {
            value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
            std::free(reply);
        }
        return value;
    }

    bool isMappedWindow(xcb_window_t window, const QByteArray &title)
    {
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
        const bool viewable = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
        std::free(attributes);
        if (!viewable)
            return false;
        if (property(window, netName_) != title && property(window, XCB_ATOM_WM_NAME) != title)
            return false;
        xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
        const bool large = geometry && geometry->width >= 100 && geometry->height >= 100;
        std::free(geometry);
        return large;
    }

    xcb_connection_t *c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t protocols_ = 0;
    xcb_atom_t ping_ = 0;
    xcb_atom_t netName_ = 0;
    std::uint32_t serial_ = 0;
};

// The monitor's program folder and platform root, kept for all runs.
class Monitor final {
public:
    Monitor(const QString &folder, const QString &build) : folder_(folder)
    {
        QDir().mkpath(folder_ + "/prog");
        QDir().mkpath(folder_ + "/root/registry");
        QDir().mkpath(folder_ + "/home");
        QFile::copy(build, program());
        QFile::setPermissions(program(), QFile::permissions(build));
        // Before the first start: no update check, and every address the
        // monitor could reach on this machine. A key name in the hive writes
        // each backslash twice.
        QFile hive(folder_ + "/root/registry/user.reg");
        if (hive.open(QIODevice::WriteOnly))
            hive.write("VANTREL REGISTRY 1\n"
                       "[Software\\\\Kelmora\\\\Vantrel\\\\Settings]\n"
                       "\"AutoUpdate\"=\"0\"\n"
                       "\"PingHost\"=\"127.0.0.1\"\n"
                       "[Software\\\\Kelmora\\\\Maker]\n"
                       "\"VersionCheck\"=\"http://127.0.0.1:9/\"\n"
                       "\"Download\"=\"http://127.0.0.1:9/\"\n"
                       "\"HomePage\"=\"http://127.0.0.1:9/\"\n");
    }

    QString program() const { return folder_ + "/prog/Vantrel"; }
    QString store() const { return folder_ + "/prog/Vantrel.mdb"; }
    QString debugLog() const { return folder_ + "/prog/Vantrel.txt"; }

    bool putStore(const QString &fixture)
    {
        for (const char *leftover : {"", "-journal"})
            QFile::remove(store() + leftover);
        return benchsupport::copyFileSynced(fixture, store());
    }

    bool start(bool debugLog)
    {
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("VANTREL_ROOT=", 0) != 0 && entry.rfind("HOME=", 0) != 0 &&
                entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
                env.push_back(entry);
        }
        env.push_back("VANTREL_ROOT=" + (folder_ + "/root").toStdString());
        env.push_back("HOME=" + (folder_ + "/home").toStdString());
        env.push_back("QT_QPA_PLATFORM=xcb");
        std::vector<char *> envp;
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string path = program().toStdString();
        std::string word = "kldebug";
        std::vector<char *> argv{const_cast<char *>(path.c_str())};
        if (debugLog)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execve(path.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        return pid_ > 0;
    }

    // Asks the program to end and waits for it; the milliseconds it took.
    double stop()
    {
        if (pid_ <= 0)
            return 0;
        QElapsedTimer timer;
        timer.start();
        ::kill(pid_, SIGTERM);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (timer.elapsed() > 30000) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            ::usleep(1000);
        }
        pid_ = -1;
        return timer.nsecsElapsed() / 1e6;
    }

private:
    QString folder_;
    pid_t pid_ = -1;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString runsText(const std::vector<double> &values)
{
    QStringList parts;
    for (double v : values)
        parts << QString::number(v, 'f', 0);
    return parts.join(' ');
}

struct Case {
    const char *name;
    QString fixture;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    Desktop desktop;
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !desktop.open()) {
        std::fprintf(stderr, "bench_startup needs an X display with a window manager and a notification area\n");
        return 2;
    }
    QTemporaryDir work(QDir::tempPath() + "/vantrel-startup-XXXXXX");
    qputenv("VANTREL_ROOT", QFile::encodeName(work.path() + "/bench-root"));
    // An empty history as the engine makes it.
    const QString empty = work.path() + "/empty.mdb";
    jet::Engine::instance().createDatabase(winpath::fromHost(empty));
    const std::vector<Case> cases = {
        {"empty history", empty},
        {"10 M rows, 625 k due", benchsupport::historyFile(benchsupport::largeHistory(false))},
        {"10 M rows, 625 k due, earlier version", benchsupport::historyFile(benchsupport::largeHistory(true))},
    };
    Monitor monitor(work.path() + "/monitor", argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(VANTREL_EXE));

    std::printf("load average at the start: %.2f\n", loadAverage());
    std::map<std::string, std::vector<double>> mapped;
    std::map<std::string, std::vector<double>> stopped;
    for (int run = -1; run < runs; ++run) {
        for (const Case &c : cases) {
            if (!monitor.putStore(c.fixture)) {
                std::fprintf(stderr, "cannot put the history in place for %s\n", c.name);
                return 1;
            }
            desktop.drain();
            QElapsedTimer timer;
            timer.start();
            if (!monitor.start(false))
                return 1;
            const std::optional<xcb_window_t> window = desktop.waitForMapped("Vantrel", MapTimeoutMs);
            const double ms = timer.nsecsElapsed() / 1e6;
            // The end is asked for at once: for a long history, while its purge runs.
            const double stopMs = monitor.stop();
            if (!window) {
                std::fprintf(stderr, "%s: no main window within %d ms\n", c.name, MapTimeoutMs);
                return 1;
            }
            if (run >= 0) {
                mapped[c.name].push_back(ms);
                stopped[c.name].push_back(stopMs);
            }
        }
    }
    std::printf("\ntime to the main window mapped (ms), %d runs each, interleaved:\n", runs);
    const double base = median(mapped[cases[0].name]);
    for (const Case &c : cases) {
        const std::vector<double> &v = mapped[c.name];
        std::printf("  %-40s median %7.1f  ratio to empty %5.2f   runs: %s\n", c.name, median(v),
                    base > 0 ? median(v) / base : 0.0, qPrintable(runsText(v)));
    }
    std::printf("time to end when asked right after the window was mapped (ms):\n");
    for (const Case &c : cases) {
        const std::vector<double> &v = stopped[c.name];
        std::printf("  %-40s median %7.1f  max %7.1f\n", c.name, median(v), *std::max_element(v.begin(), v.end()));
    }

    // The purge after the window: its length, and the window's answers meanwhile.
    std::printf("\nthe purge once the window is up (debug log on), one run each:\n");
    for (const Case &c : cases) {
        monitor.putStore(c.fixture);
        QFile::remove(monitor.debugLog());
        desktop.drain();
        QElapsedTimer timer;
        timer.start();
        monitor.start(true);
        const std::optional<xcb_window_t> window = desktop.waitForMapped("Vantrel", MapTimeoutMs);
        if (!window) {
            monitor.stop();
            std::fprintf(stderr, "%s: no main window\n", c.name);
            return 1;
        }
        const double mappedMs = timer.nsecsElapsed() / 1e6;
        std::vector<double> answers;
        double doneMs = -1;
        while (timer.elapsed() < PurgeTimeoutMs) {
            if (QFile log(monitor.debugLog());
                log.open(QIODevice::ReadOnly) && log.readAll().contains("Database Cleanup Done")) {
                doneMs = timer.nsecsElapsed() / 1e6;
                break;
            }
            if (const std::optional<double> answer = desktop.ping(*window, 30000))
                answers.push_back(*answer);
            ::usleep(PingEveryMs * 1000);
        }
        monitor.stop();
        const double longest = answers.empty() ? 0 : *std::max_element(answers.begin(), answers.end());
        std::printf("  %-40s mapped %7.1f  purge done %8.1f  pings %4zu  answer median %5.1f  longest %6.1f ms\n",
                    c.name, mappedMs, doneMs, answers.size(), median(answers), longest);
    }
    std::printf("\nload average at the end: %.2f\n", loadAverage());
    return 0;
}
