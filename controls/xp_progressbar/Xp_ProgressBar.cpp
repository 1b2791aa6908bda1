/*
 * Drives the bar's marquee. A timer, enabled only while the style is Marquee and AutoRun is set,
 * moves a block five pixels per tick and bounces it between the track ends. Each tick paints the
 * block tile and a trail tile through the base class's paint. The trail tiles of the current look
 * sit in Picture1[3] and Picture1[4] and change with the look. Min, max, value, layout and the
 * remaining tiles live in the base class.
 */
#include "controls/xp_progressbar/Xp_ProgressBar.h"

#include "controls/xp_progressbar/SkinTiles.h"

using xpbar::SkinTiles;

namespace {
constexpr int DefaultValue = 100;
constexpr int DefaultInterval = 100;
// Both marquee sources are read wider than their tiles; the surface keeps
// what it had where they reach past them.
constexpr int TrailSourceWidth = 30;
} // namespace

Xp_ProgressBar::Xp_ProgressBar(QWidget *parent) : Xp_ProgressBarBase(DefaultValue, parent)
{
    // The timer starts off; switchTimer turns it on only for an auto-running marquee.
    Timer1.setEnabled(false);
    Timer1.setInterval(DefaultInterval);
    Timer1.onTimer = [this] { Timer1_Timer(); };
    // The defaults are look 0's trail tiles, index 24 rightward and 32 leftward.
    Picture1[3] = SkinTiles::tile(24);
    Picture1[4] = SkinTiles::tile(32);
}

void Xp_ProgressBar::setStyle(int New_Style)
{
    // A style change switches the timer again, then lays out and redraws the bar.
    style_ = New_Style;
    switchTimer();
    Q_EMIT PropertyChanged(QStringLiteral("Style"));
    UserControl_Resize();
    DrawProgress();
}

void Xp_ProgressBar::setProgressLook(int New_ProgressLook)
{
    // A look that has no tiles is refused: the bar keeps its current look.
    if (!isLook(New_ProgressLook))
        return;
    progressLook_ = New_ProgressLook;
    Q_EMIT PropertyChanged(QStringLiteral("ProgressLook"));
    copyLookTiles(New_ProgressLook);
    // Example: look 3 takes trail tiles 27 and 35.
    Picture1[3] = SkinTiles::tile(24 + New_ProgressLook);
    Picture1[4] = SkinTiles::tile(32 + New_ProgressLook);
}

void Xp_ProgressBar::setAutoRun(bool New_Auto)
{
    autoRun_ = New_Auto;
    switchTimer();
    Q_EMIT PropertyChanged(QStringLiteral("Auto"));
}

void Xp_ProgressBar::setInterval(int New_Interval)
{
    Timer1.setInterval(New_Interval);
    Q_EMIT PropertyChanged(QStringLiteral("Interval"));
}

void Xp_ProgressBar::switchTimer() { Timer1.setEnabled(style_ == Marquee && autoRun_); }

void Xp_ProgressBar::ReadProperties(const vb::PropertyBag &PropBag)
{
    // The timer is not switched here: it waits until Style or AutoRun is set.
    min_ = PropBag.ReadProperty(QStringLiteral("Min"), 0).toInt();
    max_ = PropBag.ReadProperty(QStringLiteral("Max"), 100).toInt();
    value_ = PropBag.ReadProperty(QStringLiteral("Value"), DefaultValue).toInt();
    autoRun_ = PropBag.ReadProperty(QStringLiteral("Auto"), false).toBool();
    Timer1.setInterval(PropBag.ReadProperty(QStringLiteral("Interval"), DefaultInterval).toInt());
    style_ = PropBag.ReadProperty(QStringLiteral("Style"), 0).toInt();
    // An invalid stored look is refused by setProgressLook and leaves the current look.
    setProgressLook(PropBag.ReadProperty(QStringLiteral("ProgressLook"), 0).toInt());
    // The marquee always starts moving rightward after loading.
    marqueeDirection_ = 1;
}

void Xp_ProgressBar::WriteProperties(vb::PropertyBag &PropBag) const
{
    // Each default here matches the one ReadProperties uses, so a bag written and read back gives
    // the same values.
    PropBag.WriteProperty(QStringLiteral("Min"), min_, 0);
    PropBag.WriteProperty(QStringLiteral("Max"), max_, 100);
    PropBag.WriteProperty(QStringLiteral("Value"), value_, DefaultValue);
    PropBag.WriteProperty(QStringLiteral("Auto"), autoRun_, false);
    PropBag.WriteProperty(QStringLiteral("Interval"), Timer1.Interval(), DefaultInterval);
    PropBag.WriteProperty(QStringLiteral("Style"), style_, 0);
    PropBag.WriteProperty(QStringLiteral("ProgressLook"), progressLook_, 0);
}

void Xp_ProgressBar::Timer1_Timer()
{
    ensureSurface();
    // The position moves before anything is drawn. While the value is above the maximum, the tick
    // redraws through UserControl_Resize instead of stepping the marquee.
    marqueePosition_ += marqueeDirection_ * 5;
    if (value_ > max_)
        UserControl_Resize();
    else
        StepMarquee();
    update();
}

void Xp_ProgressBar::StepMarquee()
{
    const int w = layoutWidth_;
    const int h = layoutHeight_;
    int &p = marqueePosition_;
    int &d = marqueeDirection_;
    // The block is drawn only inside the track. With w = 100 this holds for p from 4 to 71.
    if (p > 3 && p + 28 < w) {
        // The track is cleared first, so the block's previous position does not stay on screen.
        paint(SkinTiles::blank(), 3, 3, w - 5, h);
        if (d == 1) {
            // Going right, the block leads at p + 16 with the trail behind it at p. Going left,
            // the block is at p with the trail behind it at p + 10.
            paint(Picture1[2], p + 16, 3, tileWidth_ + 5, h, 0, 0, tileWidth_ + 2, tileHeight_);
            paint(Picture1[3], p, 3, TrailSourceWidth, h, 0, 0, TrailSourceWidth, tileHeight_);
        } else if (d == -1) {
            paint(Picture1[2], p, 3, tileWidth_ + 5, h, 0, 0, tileWidth_ + 2, tileHeight_);
            paint(Picture1[4], p + 10, 3, TrailSourceWidth, h, 0, 0, TrailSourceWidth, tileHeight_);
        }
    }
    // The turn adds back a step. Example: with w = 100 and p = 70, 102 >= 100 turns the block and
    // p becomes 75; the next tick moves it back to 70, so the block reverses in place.
    if (p + 32 >= w && d != -1) {
        d = -1;
        p += 5;
    }
    // The same offset at the left end: p = 4 turns the block and becomes -1, and the next tick
    // returns it to 4.
    if (p <= 4 && d != 1) {
        d = 1;
        p -= 5;
    }
}
