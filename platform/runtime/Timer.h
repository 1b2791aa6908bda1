#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace vb {

// A timer with the windowing runtime's semantics: it fires every Interval
// milliseconds while Enabled; an Interval of 0 never fires; setting either
// property restarts the countdown from the full interval.
class Timer final : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr);

    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int Interval() const { return interval_; }
    void setInterval(int milliseconds);

    // Handler run on every tick (in addition to the Timer signal).
    std::function<void()> onTimer;

    // Whether the handler of a timer that is still running (enabled, with an
    // interval) is under way. Such a timer does not fire again until its
    // handler returns, so whatever waits inside the handler holds it up.
    static bool handlerHoldsTimer();
    // Runs work as an event of its own once no timer's handler is under way
    // (posted at once when none is).
    static void afterHandlers(std::function<void()> work);

Q_SIGNALS:
    void Tick();

private:
    void restart();
    QTimer timer_;
    bool enabled_ = true;
    int interval_ = 0;
};

} // namespace vb
