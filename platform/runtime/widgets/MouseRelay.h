#pragma once

#include <QEvent>
#include <QMouseEvent>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <cstdint>

namespace vb {

// Raises a control's mouse events from the Qt mouse events of the control or
// of one of its parts: MouseDown, MouseMove and MouseUp with the Button and
// Shift numbers and the position in twips (the part's own position moved by
// the part's offset in the control); a click, after the MouseUp, for a left
// press and release on the same part with no double click between; DblClick
// for a left double click. A control keeps one relay: it remembers the press.
class MouseRelay final {
public:
    // The control has the signals MouseDown, MouseMove and MouseUp (Button,
    // Shift, X, Y, each by reference) and DblClick. click(source) runs for a
    // click unless the part is gone by the end of MouseUp.
    template <typename Control, typename OnClick>
    void relay(Control &control, QMouseEvent *event, QWidget *source, QPointF offsetTwips, OnClick click)
    {
        Args a = args(*event, offsetTwips);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            press(source);
            Q_EMIT control.MouseDown(a.Button, a.Shift, a.X, a.Y);
            break;
        case QEvent::MouseMove:
            Q_EMIT control.MouseMove(a.Button, a.Shift, a.X, a.Y);
            break;
        case QEvent::MouseButtonRelease: {
            const bool clicked = release(*event, source);
            const QPointer<QWidget> stillThere(source);
            Q_EMIT control.MouseUp(a.Button, a.Shift, a.X, a.Y);
            if (clicked && stillThere)
                click(source);
            break;
        }
        case QEvent::MouseButtonDblClick:
            if (doubleClick(*event))
                Q_EMIT control.DblClick();
            break;
        default:
            break;
        }
    }

private:
    struct Args {
        std::int16_t Button = 0;
        std::int16_t Shift = 0;
        float X = 0;
        float Y = 0;
    };
    static Args args(const QMouseEvent &event, QPointF offsetTwips);
    void press(QWidget *source);
    // Whether the release ends a click.
    bool release(const QMouseEvent &event, QWidget *source);
    // Whether the double click raises DblClick.
    bool doubleClick(const QMouseEvent &event);

    QPointer<QWidget> pressedOn_;
    bool afterDoubleClick_ = false;
};

} // namespace vb
