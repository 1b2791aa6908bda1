/*
 * Keeps a user control's position and size as twips and drives the widget's pixel geometry from
 * them. Geometry changes that come from outside these methods, such as the host's layout, are read
 * back into twips. applyingGeometry_ and a comparison with the stored twips keep the widget's own
 * moves and resizes from being read back.
 */
#include "platform/runtime/widgets/TwipsControl.h"

#include "platform/runtime/Runtime.h"

#include <QMoveEvent>
#include <QResizeEvent>

#include <algorithm>

namespace vb {

TwipsControl::TwipsControl(QWidget *parent) : QWidget(parent) {}

void TwipsControl::Move(float Left, float Top)
{
    left_ = Left;
    top_ = Top;
    // The flag covers only events sent during the call; an event Qt delivers after it returns is
    // caught instead by moveEvent's comparison with the stored position.
    applyingGeometry_ = true;
    QWidget::move(toPixels(Left), toPixels(Top));
    applyingGeometry_ = false;
}

void TwipsControl::Move(float Left, float Top, float Width, float Height)
{
    // The position is stored before setExtent, so resized() already sees the new position.
    Move(Left, Top);
    setExtent(Width, Height);
}

void TwipsControl::setWidth(float New_Width) { setExtent(New_Width, height_); }

void TwipsControl::setHeight(float New_Height) { setExtent(width_, New_Height); }

void TwipsControl::setDesignExtent(float Width, float Height)
{
    // Clamped before storing, so Width() and Height() are never negative.
    width_ = std::max(0.0f, Width);
    height_ = std::max(0.0f, Height);
    applyingGeometry_ = true;
    QWidget::resize(toPixels(width_), toPixels(height_));
    applyingGeometry_ = false;
}

void TwipsControl::setExtent(float Width, float Height)
{
    setDesignExtent(Width, Height);
    resized();
}

void TwipsControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A size that matches the stored twips' pixels is left alone, so a stored value that does not
    // fall on a whole pixel is not replaced by its rounded form.
    if (applyingGeometry_ || event->size() == QSize(toPixels(width_), toPixels(height_)))
        return;
    // Sized by the host's layout rather than through Move.
    width_ = static_cast<float>(toTwips(event->size().width()));
    height_ = static_cast<float>(toTwips(event->size().height()));
    resized();
}

void TwipsControl::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // A top-level widget's position is on the screen, not in a host, so it is never taken back as
    // twips.
    if (applyingGeometry_ || isWindow() || event->pos() == QPoint(toPixels(left_), toPixels(top_)))
        return;
    left_ = static_cast<float>(toTwips(event->pos().x()));
    top_ = static_cast<float>(toTwips(event->pos().y()));
}

} // namespace vb
