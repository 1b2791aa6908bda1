#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QPainter;

// One label element of the bar meter (the frame or a bar): a rectangle with
// a position and size in twips, a background colour in the system's colour
// numbers, a fill style (0 transparent, 1 opaque) and a border style
// (0 none, 1 fixed single, two pixels wide).
//
// Labels are windowless: a label takes mouse events and tooltips as a widget,
// but its container paints it (paintOn) in the container's own paint, so a
// value that lights or darkens many bars repaints the meter once instead of
// once per bar.
class BarLabel final : public QWidget {
    Q_OBJECT

public:
    explicit BarLabel(QWidget *parent);

    float Left() const { return left_; }
    float Top() const { return top_; }
    float Width() const { return width_; }
    float Height() const { return height_; }
    void Move(float Left, float Top, float Width, float Height);

    std::int32_t BackColor() const { return backColor_; }
    void setBackColor(std::int32_t New_BackColor);
    std::int16_t BackStyle() const { return backStyle_; }
    void setBackStyle(std::int16_t New_BackStyle);
    std::int16_t BorderStyle() const { return borderStyle_; }
    void setBorderStyle(std::int16_t New_BorderStyle);

    // Takes over the other label's colours, styles, tooltip and position, as
    // a new element of a control array starts out as a copy of element 0.
    void copyFrom(const BarLabel &other);

    // Paints the label onto its container's painter, at its place there.
    void paintOn(QPainter &painter) const;

    // Told the container's area (in the container's coordinates) that must be
    // repainted after a change of the label; the container's update by default.
    std::function<void(const QRect &)> changed;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Has the container repaint the area: while the label shows (repaintArea),
    // or always (containerRepaint).
    void repaintArea(const QRect &area);
    void containerRepaint(const QRect &area);

    float left_ = 0;
    float top_ = 0;
    float width_ = 0;
    float height_ = 0;
    std::int32_t backColor_ = static_cast<std::int32_t>(0x8000000Fu);
    std::int16_t backStyle_ = 1;
    std::int16_t borderStyle_ = 0;
};
