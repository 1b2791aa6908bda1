#include "platform/runtime/Timer.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>
#include <vector>

namespace vb {

namespace {

// The timers whose handlers are under way, outermost first (a handler that
// yields may let another timer's handler run inside it).
std::vector<QPointer<Timer>> &runningHandlers()
{
    static std::vector<QPointer<Timer>> running;
    return running;
}

// Work waiting for the last handler to return.
std::vector<std::function<void()>> &afterLastHandler()
{
    static std::vector<std::function<void()>> work;
    return work;
}

void post(std::function<void()> work)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

} // namespace

Timer::Timer(QObject *parent) : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!enabled_ || interval_ <= 0)
            return;
        QPointer<Timer> alive(this); // the handler may delete the timer or its owner
        runningHandlers().push_back(alive);
        struct Returned {
            ~Returned()
            {
                runningHandlers().pop_back();
                if (runningHandlers().empty())
                    for (std::function<void()> &work : std::exchange(afterLastHandler(), {}))
                        post(std::move(work));
            }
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
    for (const QPointer<Timer> &timer : runningHandlers())
        if (timer && timer->enabled_ && timer->interval_ > 0)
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

} // namespace vb
