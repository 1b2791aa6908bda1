/*
 * Builds the setup program's bar. Style and look are set here, and Value defaults to 0 both at
 * construction and when read from the property bag. In marquee style each call of StepMarquee,
 * made from DrawProgress on a new Value, moves three half-width tiles five pixels right and wraps
 * back to the left end.
 */
#include "controls/xp_progressbar/Xp_ProgressBarSetup.h"

#include "controls/xp_progressbar/SkinTiles.h"

using xpbar::SkinTiles;

namespace {
constexpr int DefaultValue = 0;
}

Xp_ProgressBarSetup::Xp_ProgressBarSetup(QWidget *parent) : Xp_ProgressBarBase(DefaultValue, parent) {}

void Xp_ProgressBarSetup::setStyle(int New_Style)
{
    // Any number is taken without a redraw; every style other than 0 and 2 draws as the marquee.
    style_ = New_Style;
    Q_EMIT PropertyChanged(QStringLiteral("Style"));
}

void Xp_ProgressBarSetup::setProgressLook(int New_ProgressLook)
{
    // A look that has no tiles is refused: the bar keeps its current look.
    if (!isLook(New_ProgressLook))
        return;
    progressLook_ = New_ProgressLook;
    Q_EMIT PropertyChanged(QStringLiteral("ProgressLook"));
    copyLookTiles(New_ProgressLook);
}

void Xp_ProgressBarSetup::ReadProperties(const vb::PropertyBag &PropBag)
{
    // The fields are set directly, skipping the setters' checks and signals. Only the look goes
    // through its setter, so that its tiles are copied and an unknown look is refused.
    min_ = PropBag.ReadProperty(QStringLiteral("Min"), 0).toInt();
    max_ = PropBag.ReadProperty(QStringLiteral("Max"), 100).toInt();
    value_ = PropBag.ReadProperty(QStringLiteral("Value"), DefaultValue).toInt();
    style_ = PropBag.ReadProperty(QStringLiteral("Style"), 0).toInt();
    setProgressLook(PropBag.ReadProperty(QStringLiteral("ProgressLook"), 0).toInt());
}

void Xp_ProgressBarSetup::WriteProperties(vb::PropertyBag &PropBag) const
{
    PropBag.WriteProperty(QStringLiteral("Min"), min_, 0);
    PropBag.WriteProperty(QStringLiteral("Max"), max_, 100);
    PropBag.WriteProperty(QStringLiteral("Value"), value_, DefaultValue);
    PropBag.WriteProperty(QStringLiteral("Style"), style_, 0);
    PropBag.WriteProperty(QStringLiteral("ProgressLook"), progressLook_, 0);
}

void Xp_ProgressBarSetup::StepMarquee()
{
    const int w = layoutWidth_;
    const int h = layoutHeight_;
    const int half = tileWidth_ / 2;
    int &p = marqueePosition_;
    // The tiles sit at p, p+5 and p+10. The column left behind at p-5 is blanked, except right
    // after the restarts at 2 and 4. Each tile is drawn only if it starts well inside w.
    if (p != 2 && p != 4)
        paint(SkinTiles::blank(), p - 5, 3, half, h);
    if (p + 20 < w)
        paint(Picture1[2], p + 10, 3, half, h);
    if (p + 10 < w)
        paint(Picture1[1], p + 5, 3, half, h);
    if (p + 5 < w)
        paint(Picture1[0], p, 3, half, h);
    if (p + 5 < w) {
        p += 5;
    } else {
        // Example with w 104: at p 99 the step fails, columns 99 and 100 are blanked (w-3-p = 2)
        // and p returns to 2.
        if (w - 3 - p > 0)
            paint(SkinTiles::blank(), p, 3, w - 3 - p, h);
        p = 2;
    }
}
