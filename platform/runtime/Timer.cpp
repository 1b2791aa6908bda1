#include "platform/runtime/Timer.h"

#include <QPointer>

namespace vb {

Timer::Timer(QObject *parent)
    : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!enabled_ || interval_ <= 0)
            return;
        QPointer<Timer> alive(this); // the handler may delete the timer or its owner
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

} // namespace vb
