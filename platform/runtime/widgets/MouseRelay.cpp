/*
 * Holds MouseRelay's non-template steps: turning an event into runtime arguments, and tracking the
 * press and any double click so that release can decide whether a click happened.
 */
#include "platform/runtime/widgets/MouseRelay.h"

#include "platform/runtime/Runtime.h"
#include "platform/runtime/widgets/Mouse.h"

namespace vb {

MouseRelay::Args MouseRelay::args(const QMouseEvent &event, QPointF offsetTwips)
{
    const QPointF position = event.position();
    Args a;
    // A move reports every button held; the other events the one that changed.
    a.Button = MouseButton(event.type() == QEvent::MouseMove ? event.buttons() : Qt::MouseButtons(event.button()));
    a.Shift = ShiftState(event.modifiers());
    // Example: pixel (10, 4) with an offset of (150, 0) twips gives X 300, Y 60.
    a.X = static_cast<float>(position.x() * TwipsPerPixelX);
    a.Y = static_cast<float>(position.y() * TwipsPerPixelY);
    a.X += static_cast<float>(offsetTwips.x());
    a.Y += static_cast<float>(offsetTwips.y());
    return a;
}

void MouseRelay::press(QWidget *source)
{
    pressedOn_ = source;
    afterDoubleClick_ = false;
}

bool MouseRelay::release(const QMouseEvent &event, QWidget *source)
{
    // A release outside the part's rectangle, on another part, or after a double click since the
    // press is not a click.
    const bool click = event.button() == Qt::LeftButton && !afterDoubleClick_ && pressedOn_ == source &&
                       source->rect().contains(event.position().toPoint());
    pressedOn_ = nullptr;
    afterDoubleClick_ = false;
    return click;
}

bool MouseRelay::doubleClick(const QMouseEvent &event)
{
    afterDoubleClick_ = true;
    return event.button() == Qt::LeftButton;
}

} // namespace vb
