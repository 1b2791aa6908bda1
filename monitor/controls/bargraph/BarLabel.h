#pragma once

#include <QWidget>

#include <cstdint>

// One label element of the bar meter (the frame or a bar): a rectangle with
// a position and size in twips, a background colour in the system's colour
// numbers, a fill style (0 transparent, 1 opaque) and a border style
// (0 none, 1 fixed single, two pixels wide).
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

    // A colour number as the system gives it: a BGR value, or a system colour
    // index with the high bit set (&H8000000F is the button face).

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    float left_ = 0;
    float top_ = 0;
    float width_ = 0;
    float height_ = 0;
    std::int32_t backColor_ = static_cast<std::int32_t>(0x8000000Fu);
    std::int16_t backStyle_ = 1;
    std::int16_t borderStyle_ = 0;
};
