#pragma once

#include <QWidget>

namespace vb {

// A user control placed in its host in twips (15 to a pixel). It keeps the
// position and size it was given as twips; the widget's pixels follow them,
// each rounded to the nearest pixel (halves to even). A position or size that
// the host's layout gives the widget directly is taken back as twips.
class TwipsControl : public QWidget {
    Q_OBJECT

public:
    // Position and size in the host, in twips.
    float Left() const { return left_; }
    float Top() const { return top_; }
    float Width() const { return width_; }
    float Height() const { return height_; }
    void Move(float Left, float Top, float Width, float Height);

protected:
    explicit TwipsControl(QWidget *parent);

    // Places the control; its size stays.
    void Move(float Left, float Top);
    void setWidth(float New_Width);
    void setHeight(float New_Height);
    // Sizes the control (a negative size counts as 0), then tells resized().
    void setExtent(float Width, float Height);
    // Sizes the control without telling resized(): a new control's design
    // size, set before its parts exist.
    void setDesignExtent(float Width, float Height);
    // The size changed through Move, setWidth, setHeight or setExtent, or the
    // host's layout sized the widget.
    virtual void resized() = 0;

    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    float left_ = 0;
    float top_ = 0;
    float width_ = 0;
    float height_ = 0;
    // Set while the widget's pixels follow the twips: the events that causes
    // are not taken back as twips.
    bool applyingGeometry_ = false;
};

} // namespace vb
