/*
 * Draws one opaque rectangle with a word-wrapped caption centred at its top, keeping position and
 * size in twips as floats and colours as colour numbers that are turned into pixels and QColors
 * only when placed or painted. Each setter repaints only when the value really changes.
 */
#include "monitor/controls/calendar/CalendarLabel.h"

#include "platform/gdi/Drawing.h"
#include "platform/runtime/Runtime.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

CalendarLabel::CalendarLabel(QWidget *parent) : QWidget(parent) { setMouseTracking(true); }

void CalendarLabel::Move(float Left, float Top, float Width, float Height)
{
    left_ = Left;
    top_ = Top;
    // Negative sizes become 0. Left and top are kept as given, and the getters return these
    // floats, not the rounded pixel geometry.
    width_ = std::max(0.0f, Width);
    height_ = std::max(0.0f, Height);
    setGeometry(vb::toPixels(left_), vb::toPixels(top_), vb::toPixels(width_), vb::toPixels(height_));
}

void CalendarLabel::setCaption(const QString &New_Caption)
{
    if (caption_ == New_Caption)
        return;
    caption_ = New_Caption;
    update();
    // Emitted only for a real change, after the repaint is scheduled, so a handler reading Caption
    // sees the new text.
    Q_EMIT Change();
}

void CalendarLabel::setBackColor(std::int32_t New_BackColor)
{
    if (backColor_ == New_BackColor)
        return;
    backColor_ = New_BackColor;
    update();
}

void CalendarLabel::setForeColor(std::int32_t New_ForeColor)
{
    if (foreColor_ == New_ForeColor)
        return;
    foreColor_ = New_ForeColor;
    update();
}

void CalendarLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), gdi::toQColor(backColor_, palette()));
    if (caption_.isEmpty())
        return;
    QColor text = gdi::toQColor(foreColor_, palette());
    // A disabled label ignores ForeColor and takes the palette's disabled button-text colour.
    if (!isEnabled())
        text = palette().color(QPalette::Disabled, QPalette::ButtonText);
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, caption_);
}

void CalendarLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::EnabledChange)
        update();
}
