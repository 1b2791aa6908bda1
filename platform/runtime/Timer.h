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

Q_SIGNALS:
    void Tick();

private:
    void restart();
    QTimer timer_;
    bool enabled_ = true;
    int interval_ = 0;
};

} // namespace vb
