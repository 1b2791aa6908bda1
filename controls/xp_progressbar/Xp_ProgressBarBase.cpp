/*
 * Draws a skinned progress bar onto a QImage surface of its own; paintEvent only copies that
 * surface to the screen. A resize rebuilds the surface as the framed, empty track and recomputes
 * the layout. setValue clamps the value into Min..Max and hands it to DrawProgress, which first
 * brings the surface to the widget's size. DrawProgress draws the segmented and continuous styles
 * here from Picture1[2]; every other style goes to the subclass's StepMarquee, and reaching Max
 * restarts the marquee by rebuilding the frame. Mouse events leave as signals carrying the button,
 * shift state and position.
 */
#include "controls/xp_progressbar/Xp_ProgressBarBase.h"
#include "platform/runtime/widgets/Mouse.h"

#include "controls/xp_progressbar/PaintPicture.h"
#include "controls/xp_progressbar/SkinTiles.h"
#include "platform/runtime/MsgBox.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

using xpbar::SkinTiles;

namespace {

} // namespace

Xp_ProgressBarBase::Xp_ProgressBarBase(int initialValue, QWidget *parent) : QWidget(parent), value_(initialValue)
{
    // paintEvent draws the whole surface every time, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // Look 0's tiles are copied at once so that CalcLayout has a tile size before any look is
    // chosen.
    copyLookTiles(0);
}

void Xp_ProgressBarBase::setValue(int New_Value)
{
    // Max is applied first and Min second, so if Min were above Max the result would be Min.
    if (New_Value > max_)
        New_Value = max_;
    if (New_Value < min_)
        New_Value = min_;
    value_ = New_Value;
    // The signal and the redraw happen even when the value did not change.
    Q_EMIT PropertyChanged(QStringLiteral("Value"));
    DrawProgress();
}

void Xp_ProgressBarBase::setMin(int New_Mini)
{
    // A Min above Max or below 0 is refused with a message box and nothing changes; a Min equal to
    // Max is accepted. Value is neither re-clamped nor redrawn here.
    if (New_Mini > max_) {
        vb::MsgBox(QStringLiteral("Minimum can NOT be biger than maximum !"), vb::vbCritical, QStringLiteral("Error"));
    } else if (New_Mini >= 0) {
        min_ = New_Mini;
        Q_EMIT PropertyChanged(QStringLiteral("Min"));
    } else {
        vb::MsgBox(QStringLiteral("Minimum can NOT be smaller then 0 !"), vb::vbCritical, QStringLiteral("Error"));
    }
}

void Xp_ProgressBarBase::setMax(int New_Maxi)
{
    // A Max equal to Min is accepted. Value is not re-clamped; DrawProgress caps the fraction at 1
    // instead.
    if (New_Maxi < min_) {
        vb::MsgBox(QStringLiteral("Maximum can NOT be smaller than minimum !"), vb::vbCritical,
                   QStringLiteral("Error"));
        return;
    }
    max_ = New_Maxi;
    Q_EMIT PropertyChanged(QStringLiteral("Max"));
}

void Xp_ProgressBarBase::UserControl_Resize()
{
    // The size is recorded first so that ensureSurface treats this surface as current.
    laidOutSize_ = size();
    surface_ = QImage(laidOutSize_, QImage::Format_RGB32);
    surface_.fill(palette().color(QPalette::Window));
    const QImage &img = SkinTiles::frame();
    const int sw = surface_.width();
    const int sh = surface_.height();
    // A nine-piece frame: four 3x3 corners, edges stretched from 3-pixel strips, and the centre
    // stretched from a 51x7 piece at (4,4). This reads at least 59 by 13 pixels of the frame
    // image.
    paint(img, 0, 0, 3, 3, 0, 0, 3, 3);
    paint(img, sw - 3, 0, 3, 3, 56, 0, 3, 3);
    paint(img, sw - 3, sh - 3, 3, 3, 56, 10, 3, 3);
    paint(img, 0, sh - 3, 3, 3, 0, 10, 3, 3);
    paint(img, 3, 0, sw - 6, 3, 3, 0, 12, 3);
    paint(img, sw - 3, 3, 3, sh - 6, 56, 3, 3, 3);
    paint(img, 3, sh - 3, sw - 6, 3, 3, 10, 1, 3);
    paint(img, 0, 3, 3, sh - 6, 0, 3, 3, 3);
    paint(img, 3, 3, sw - 6, sh - 6, 4, 4, 51, 7);
    // The marquee restarts at column 4, where the track begins.
    marqueePosition_ = 4;
    CalcLayout();
    update();
}

void Xp_ProgressBarBase::CalcLayout()
{
    layoutWidth_ = laidOutSize_.width();
    // The height leaves out the 3-pixel frame at the top and at the bottom. The tile size comes
    // from the first tile of the current look.
    layoutHeight_ = laidOutSize_.height() - 6;
    tileWidth_ = Picture1[0].width();
    tileHeight_ = Picture1[0].height();
}

void Xp_ProgressBarBase::DrawProgress()
{
    ensureSurface();
    const int w = layoutWidth_;
    const int h = layoutHeight_;
    // Marquee style: at Value equal to Max the control is redrawn empty and the marquee restarts;
    // any other value moves it one step.
    if (style_ != Segmented && style_ != Continuous) {
        if (value_ == max_)
            UserControl_Resize();
        else
            StepMarquee();
        update();
        return;
    }

    // Max equal to Min leaves the fraction at 0 (an empty bar). A value left
    // above Max by a later Max change draws as a full bar, never past the track.
    double fraction = 0;
    // Example: Min 0, Max 100, Value 50 and w 104 give fraction 0.5 and fill trunc(100 × 0.5) =
    // 50. The 64-bit subtraction keeps extreme Min and Max from overflowing. A Value of 0 or below
    // always draws an empty bar.
    if (value_ > 0 && max_ != min_)
        fraction = std::min(1.0, double(std::int64_t(value_) - min_) / double(std::int64_t(max_) - min_));
    int fill = static_cast<int>(std::trunc((w - 4) * fraction));

    int x = 4;
    if (style_ == Continuous) {
        // Fill is at least 4, so the stretched tile is at least one pixel wide. The empty rest of
        // the track is painted from x.
        fill = std::max(fill, 4);
        paint(Picture1[2], 3, 3, fill - 3, h);
        x = fill - 1;
    } else {
        // Blocks start every 10 pixels from column 4 while they start at or before fill. A block
        // past w-12 is cut to end at w-4: with w 104, the block at x 94 gets width 6.
        for (x = 4; x <= fill; x += 10)
            paint(Picture1[2], x, 3, x > w - 12 ? w - 4 - x : tileWidth_, h);
    }
    // The blank tile covers the track from x on whenever the bar is not full, which wipes blocks
    // left by a larger earlier value.
    if (fill < w - 4) {
        if (x > w - 4)
            x = w - 3;
        paint(SkinTiles::blank(), x, 3, w - 4 - x, h);
    }
    update();
}

void Xp_ProgressBarBase::copyLookTiles(int look)
{
    // Look L's tiles sit at indices 3L to 3L+2 in SkinTiles. Picture1[3] and [4] are left
    // untouched.
    for (int i = 0; i < 3; ++i)
        Picture1[i] = SkinTiles::tile(3 * look + i);
}

bool Xp_ProgressBarBase::isLook(int look) { return look >= 0 && look < SkinTiles::LookCount; }

void Xp_ProgressBarBase::ensureSurface()
{
    // laidOutSize_ starts at (-1,-1), so a surface that was never built is built on first use.
    if (laidOutSize_ != size())
        UserControl_Resize();
}

void Xp_ProgressBarBase::paint(const QImage &picture, int x, int y, int width, int height)
{
    // This draws onto the surface only; callers call update() to get it shown.
    xpbar::PaintPicture(surface_, picture, x, y, width, height);
}

void Xp_ProgressBarBase::paint(const QImage &picture, int x, int y, int width, int height, int sourceX, int sourceY,
                               int sourceWidth, int sourceHeight)
{
    xpbar::PaintPicture(surface_, picture, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight);
}

void Xp_ProgressBarBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ensureSurface();
}

void Xp_ProgressBarBase::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The whole surface is drawn whatever the event's rectangle is.
    painter.drawImage(0, 0, surface_);
}

void Xp_ProgressBarBase::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Press and release report the one button that changed (button()), while a move reports every
    // button held (buttons()).
    Q_EMIT MouseDown(vb::MouseButton(event->button()), vb::ShiftState(event->modifiers()), at.x(), at.y());
}

void Xp_ProgressBarBase::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    Q_EMIT MouseMove(vb::MouseButton(event->buttons()), vb::ShiftState(event->modifiers()), at.x(), at.y());
}

void Xp_ProgressBarBase::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    Q_EMIT MouseUp(vb::MouseButton(event->button()), vb::ShiftState(event->modifiers()), at.x(), at.y());
}
