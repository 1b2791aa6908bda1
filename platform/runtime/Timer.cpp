#include "platform/runtime/Timer.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>
#include <vector>

namespace vb {

namespace {

// A handler under way: a timer's own, or code that holds the timer as its
// handler would (Timer::AsHandler).
struct Running {
    QPointer<Timer> timer;
    bool held = false;
};

// The handlers under way, outermost first (a handler that yields may let
// another timer's handler run inside it).
std::vector<Running> &runningHandlers()
{
    static std::vector<Running> running;
    return running;
}

// Work waiting for the last handler to return.
std::vector<std::function<void()>> &afterLastHandler()
{
    static std::vector<std::function<void()>> work;
    return work;
}

// Posts work as an event of its own. A handler that yields delivers posted
// events too: work delivered that way waits for the handler to return.
void post(std::function<void()> work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [work = std::move(work)]() mutable {
            if (runningHandlers().empty())
                work();
            else
                afterLastHandler().push_back(std::move(work));
        },
        Qt::QueuedConnection);
}

void handlerStarts(Timer *timer, bool held) { runningHandlers().push_back({timer, held}); }

void handlerReturns()
{
    runningHandlers().pop_back();
    if (runningHandlers().empty())
        for (std::function<void()> &work : std::exchange(afterLastHandler(), {}))
            post(std::move(work));
}

} // namespace

Timer::Timer(QObject *parent) : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!enabled_ || interval_ <= 0)
            return;
        QPointer<Timer> alive(this); // the handler may delete the timer or its owner
        handlerStarts(this, false);
        struct Returned {
            ~Returned() { handlerReturns(); }
        } returned;
        if (onTimer)
            onTimer();
        if (alive && enabled_)
            Q_EMIT Tick();
    });
}

void Timer::setEnabled(bool enabled)
{
    enabled_ = enabled;
    restart();
}

void Timer::setInterval(int milliseconds)
{
    interval_ = milliseconds < 0 ? 0 : milliseconds;
    restart();
}

void Timer::restart()
{
    timer_.stop();
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
}

bool Timer::handlerHoldsTimer()
{
    for (const Running &running : runningHandlers())
        if (running.timer && (running.held || (running.timer->enabled_ && running.timer->interval_ > 0)))
            return true;
    return false;
}

void Timer::afterHandlers(std::function<void()> work)
{
    if (runningHandlers().empty())
        post(std::move(work));
    else
        afterLastHandler().push_back(std::move(work));
}

Timer::AsHandler::AsHandler(Timer &timer) { handlerStarts(&timer, true); }

Timer::AsHandler::~AsHandler() { handlerReturns(); }

} // namespace vb
