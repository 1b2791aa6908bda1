#include "monitor/controls/bargraph/BarLabel.h"

#include "platform/gdi/Drawing.h"
#include "platform/runtime/Runtime.h"

#include <QPainter>
#include <qdrawutil.h>

#include <cmath>

namespace {
int pixels(float twips) { return vb::toPixels(twips); }
} // namespace

BarLabel::BarLabel(QWidget *parent) : QWidget(parent) { setMouseTracking(true); }

void BarLabel::Move(float Left, float Top, float Width, float Height)
{
    left_ = Left;
    top_ = Top;
    width_ = Width;
    height_ = Height;
    setGeometry(pixels(Left), pixels(Top), std::max(0, pixels(Width)), std::max(0, pixels(Height)));
}

void BarLabel::setBackColor(std::int32_t New_BackColor)
{
    if (backColor_ == New_BackColor)
        return;
    backColor_ = New_BackColor;
    update();
}

void BarLabel::setBackStyle(std::int16_t New_BackStyle)
{
    if (backStyle_ == New_BackStyle)
        return;
    backStyle_ = New_BackStyle;
    update();
}

void BarLabel::setBorderStyle(std::int16_t New_BorderStyle)
{
    if (borderStyle_ == New_BorderStyle)
        return;
    borderStyle_ = New_BorderStyle;
    update();
}

void BarLabel::copyFrom(const BarLabel &other)
{
    setBackColor(other.backColor_);
    setBackStyle(other.backStyle_);
    setBorderStyle(other.borderStyle_);
    setToolTip(other.toolTip());
    Move(other.left_, other.top_, other.width_, other.height_);
}

void BarLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (backStyle_ == 1)
        painter.fillRect(rect(), gdi::toQColor(backColor_, palette()));
    if (borderStyle_ == 1)
        qDrawWinPanel(&painter, rect(), palette(), true);
}
