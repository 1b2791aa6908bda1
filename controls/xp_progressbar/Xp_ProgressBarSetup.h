#pragma once

#include "controls/xp_progressbar/Xp_ProgressBarBase.h"

// The setup program's smaller build of the skinned progress bar: no timer, no
// AutoRun or Interval; in marquee style the block steps right each time the
// host sets Value and starts again at the left end.
class Xp_ProgressBarSetup final : public Xp_ProgressBarBase {
    Q_OBJECT
public:
    explicit Xp_ProgressBarSetup(QWidget *parent = nullptr);

    void setStyle(int New_Style) override;
    void setProgressLook(int New_ProgressLook) override;

    void ReadProperties(const vb::PropertyBag &PropBag) override;
    void WriteProperties(vb::PropertyBag &PropBag) const override;

protected:
    void StepMarquee() override;
};
