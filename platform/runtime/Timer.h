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
    // (posted at once when none is). Work that a handler's yield would deliver
    // waits for that handler to return.
    static void afterHandlers(std::function<void()> work);

    // Makes this timer's handler count as under way for as long as it exists,
    // whether or not the timer runs yet. Code that does the handler's work
    // itself (a start-up that takes its first samples before the sampling
    // timer runs) holds the timer as the handler does: a box with OK alone
    // waits until it ends (see MsgBox), and so does afterHandlers work.
    class AsHandler final {
    public:
        explicit AsHandler(Timer &timer);
        ~AsHandler();
        AsHandler(const AsHandler &) = delete;
        AsHandler &operator=(const AsHandler &) = delete;
    };

Q_SIGNALS:
    void Tick();

private:
    void restart();
    QTimer timer_;
    bool enabled_ = true;
    int interval_ = 0;
};

} // namespace vb
