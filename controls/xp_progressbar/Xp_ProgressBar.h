#pragma once

#include "controls/xp_progressbar/Xp_ProgressBarBase.h"
#include "platform/runtime/Timer.h"

// The monitor's skinned progress bar: segmented, continuous, or a marquee
// block that runs back and forth on its own timer while AutoRun is set.
class Xp_ProgressBar final : public Xp_ProgressBarBase {
    Q_OBJECT
public:
    explicit Xp_ProgressBar(QWidget *parent = nullptr);

    void setStyle(int New_Style) override;
    void setProgressLook(int New_ProgressLook) override;
    bool AutoRun() const { return autoRun_; }
    void setAutoRun(bool New_Auto);
    int Interval() const { return Timer1.Interval(); }
    void setInterval(int New_Interval);

    void ReadProperties(const vb::PropertyBag &PropBag) override;
    void WriteProperties(vb::PropertyBag &PropBag) const override;

    // One tick of the marquee timer.
    void Timer1_Timer();

    int MarqueeDirection() const { return marqueeDirection_; }
    bool TimerEnabled() const { return Timer1.Enabled(); }

protected:
    void StepMarquee() override;

private:
    void switchTimer();

    vb::Timer Timer1;
    bool autoRun_ = false;
    int marqueeDirection_ = 1;
};
