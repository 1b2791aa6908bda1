#include "platform/runtime/Runtime.h"

#include "platform/runtime/MsgBox.h"
#include "platform/runtime/SystemInfo.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

#include <unistd.h>

namespace vb {

namespace {
std::function<std::uint32_t()> &tickSource()
{
    static std::function<std::uint32_t()> source;
    return source;
}
} // namespace

namespace {

// Holds back repaint requests while a CheapYields scope is open and hands
// them back, one per window, when it closes.
class RepaintHold final : public QObject {
public:
    int depth = 0;
    bool inYield = false;
    QElapsedTimer sincePoll;
    QList<QPointer<QObject>> held;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> atEnd;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (depth == 0 || !inYield || event->type() != QEvent::UpdateRequest)
            return false;
        if (!held.contains(watched))
            held.append(watched);
        return true;
    }

    void release()
    {
        const QList<QPointer<QObject>> windows = std::exchange(held, {});
        for (const QPointer<QObject> &window : windows)
            if (window)
                QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }
};

RepaintHold *repaintHold()
{
    static QPointer<RepaintHold> hold;
    if (!hold && QCoreApplication::instance()) {
        hold = new RepaintHold;
        hold->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(hold);
        // A loop that waits (a dialog opened from inside a yield) is no yield:
        // its windows paint as usual.
        if (auto *dispatcher = QAbstractEventDispatcher::instance())
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, hold.data(), [h = hold.data()] {
                h->inYield = false;
                h->release();
            });
    }
    return hold;
}

// New input is looked for at most this often inside a CheapYields scope.
constexpr qint64 PollIntervalMs = 4;

// The waits under way that process events themselves (DoEvents and the
// waits marked with Waiting), and whether the program's main loop runs.
struct Waits {
    int marked = 0;
    bool mainLoop = false;
    std::function<void()> processEnd;
};

Waits &waits()
{
    static Waits w;
    return w;
}

void endProcess()
{
    std::fflush(nullptr);
    ::_exit(0);
}

// Whether the code running now was reached from inside a wait.
bool insideWait()
{
    const int loops = QThread::currentThread()->loopLevel();
    return waits().marked > 0 || loops > (waits().mainLoop ? 1 : 0);
}

} // namespace

Waiting::Waiting() { ++waits().marked; }

Waiting::~Waiting() { --waits().marked; }

int RunMessageLoop()
{
    const bool outer = std::exchange(waits().mainLoop, true);
    const int code = QCoreApplication::exec();
    waits().mainLoop = outer;
    return code;
}

void EndProgram()
{
    if (insideWait()) {
        // What waits below would go on from where it stopped, after the end.
        // Telling the loops to end first would close the waiting boxes unseen.
        ShowWaitingMessageBoxes();
        if (waits().processEnd)
            waits().processEnd();
        else
            endProcess();
    }
    // Told before the main loop runs, every loop would return at once until
    // it does: the boxes of a program that ends there are shown first.
    if (waits().mainLoop)
        QCoreApplication::exit(0);
}

void setProcessEnd(std::function<void()> end) { waits().processEnd = std::move(end); }

void DoEvents()
{
    if (!QCoreApplication::instance())
        return;
    const Waiting waiting;
    RepaintHold *hold = repaintHold();
    if (!hold || hold->depth == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    const QPointer<RepaintHold> alive = hold;
    const bool outer = std::exchange(hold->inYield, true);
    if (hold->sincePoll.isValid() && hold->sincePoll.elapsed() < PollIntervalMs) {
        QCoreApplication::sendPostedEvents();
    } else {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (alive)
            alive->sincePoll.start();
    }
    if (alive)
        alive->inYield = outer;
}

CheapYields::CheapYields()
{
    if (RepaintHold *hold = repaintHold()) {
        if (hold->depth++ == 0)
            hold->sincePoll.invalidate();
    }
}

CheapYields::~CheapYields()
{
    RepaintHold *hold = repaintHold();
    if (!hold || hold->depth == 0 || --hold->depth > 0)
        return;
    const QPointer<RepaintHold> alive = hold;
    for (auto &[context, work] : std::exchange(hold->atEnd, {}))
        if (context && work)
            work();
    if (alive)
        alive->release();
}

bool whenYieldsEnd(QObject *context, std::function<void()> work)
{
    RepaintHold *hold = repaintHold();
    if (!hold || hold->depth == 0)
        return false;
    hold->atEnd.emplace_back(context, std::move(work));
    return true;
}

std::uint32_t GetTickCount()
{
    if (tickSource())
        return tickSource()();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}

void setTickSource(std::function<std::uint32_t()> source) { tickSource() = std::move(source); }

QString Environ(const QString &name)
{
    if (name.compare(QLatin1String("OS"), Qt::CaseInsensitive) == 0) {
        // Only the NT family sets OS; Windows 95, 98 and ME leave it unset.
        OSVERSIONINFO info;
        const bool nt = GetVersionExA(&info) == 0 || info.dwPlatformId == VER_PLATFORM_WIN32_NT;
        return nt ? QStringLiteral("Windows_NT") : QString();
    }
    if (name.compare(QLatin1String("WinDir"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("C:\\Windows");
    return QString::fromLocal8Bit(qgetenv(name.toLocal8Bit().constData()));
}

int toPixels(double twips)
{
    const double px = std::nearbyint(twips / TwipsPerPixelX);
    if (!(px > -1e9))
        return -1000000000;
    return px < 1e9 ? static_cast<int>(px) : 1000000000;
}

} // namespace vb
