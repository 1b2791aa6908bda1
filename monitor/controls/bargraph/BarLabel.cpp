/*
 * Keeps one windowless bar meter element. It stores its position in twips, mirrors it as pixel
 * geometry and never paints itself. Each change reports the container area that needs repainting,
 * through changed when that callback is set or else through the parent's update(). The container
 * then draws the label with paintOn.
 */
#include "monitor/controls/bargraph/BarLabel.h"

#include "platform/gdi/Drawing.h"
#include "platform/runtime/Runtime.h"

#include <QEvent>
#include <QPainter>
#include <qdrawutil.h>

#include <cmath>

BarLabel::BarLabel(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    // Never painted as a widget of its own: the container paints it.
    setUpdatesEnabled(false);
}

void BarLabel::repaintArea(const QRect &area)
{
    // While the label is hidden, its changes cause no repaint.
    if (!isHidden())
        containerRepaint(area);
}

void BarLabel::containerRepaint(const QRect &area)
{
    if (area.isEmpty())
        return;
    // A set callback takes the place of the parent's update entirely.
    if (changed)
        changed(area);
    else if (QWidget *container = parentWidget())
        container->update(area);
}

void BarLabel::Move(float Left, float Top, float Width, float Height)
{
    left_ = Left;
    top_ = Top;
    width_ = Width;
    height_ = Height;
    const QRect before = geometry();
    // Negative sizes become 0. The twips values are stored even when the pixel geometry stays the
    // same; only a pixel change repaints, covering the union of the old and new places.
    setGeometry(vb::toPixels(Left), vb::toPixels(Top), std::max(0, vb::toPixels(Width)),
                std::max(0, vb::toPixels(Height)));
    if (geometry() != before)
        repaintArea(before | geometry());
}

void BarLabel::setBackColor(std::int32_t New_BackColor)
{
    // An unchanged value returns early without a repaint, as the other setters do.
    if (backColor_ == New_BackColor)
        return;
    backColor_ = New_BackColor;
    repaintArea(geometry());
}

void BarLabel::setBackStyle(std::int16_t New_BackStyle)
{
    if (backStyle_ == New_BackStyle)
        return;
    backStyle_ = New_BackStyle;
    repaintArea(geometry());
}

void BarLabel::setBorderStyle(std::int16_t New_BorderStyle)
{
    if (borderStyle_ == New_BorderStyle)
        return;
    borderStyle_ = New_BorderStyle;
    repaintArea(geometry());
}

void BarLabel::copyFrom(const BarLabel &other)
{
    setBackColor(other.backColor_);
    setBackStyle(other.backStyle_);
    setBorderStyle(other.borderStyle_);
    setToolTip(other.toolTip());
    // The position is set last; each setter above repaints only if this label is shown.
    Move(other.left_, other.top_, other.width_, other.height_);
}

void BarLabel::paintOn(QPainter &painter) const
{
    const QRect area = geometry();
    // Only the value 1 draws each part; any other style value draws nothing for it. The panel is
    // drawn sunken.
    if (backStyle_ == 1)
        painter.fillRect(area, gdi::toQColor(backColor_, palette()));
    if (borderStyle_ == 1)
        qDrawWinPanel(&painter, area, palette(), true);
}

void BarLabel::changeEvent(QEvent *event)
{
    // The enabled state and the palette decide the border's colours.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        repaintArea(geometry());
    QWidget::changeEvent(event);
}

void BarLabel::showEvent(QShowEvent *event)
{
    repaintArea(geometry());
    QWidget::showEvent(event);
}

void BarLabel::hideEvent(QHideEvent *event)
{
    // Hidden by now: the area it leaves is the container's to repaint.
    containerRepaint(geometry());
    QWidget::hideEvent(event);
}
