#pragma once

#include "platform/runtime/PropertyBag.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <array>

// What both builds of the skinned progress bar share: the grey frame with cut
// corners, the scale (Min, Max, Value) with its checks, the segmented and
// continuous drawing, and the look tiles. The bar paints onto a surface of its
// own that keeps what was painted until it is painted over; a value change
// repaints only the track, a resize the whole control.
class Xp_ProgressBarBase : public QWidget {
    Q_OBJECT
public:
    static constexpr int Segmented = 0;
    static constexpr int Marquee = 1;
    static constexpr int Continuous = 2;

    int Value() const { return value_; }
    void setValue(int New_Value);
    int Min() const { return min_; }
    void setMin(int New_Mini);
    int Max() const { return max_; }
    void setMax(int New_Maxi);
    int Style() const { return style_; }
    virtual void setStyle(int New_Style) = 0;
    int ProgressLook() const { return progressLook_; }
    virtual void setProgressLook(int New_ProgressLook) = 0;

    // The host's property store: loaded when the host window loads, saved at design time.
    virtual void ReadProperties(const vb::PropertyBag &PropBag) = 0;
    virtual void WriteProperties(vb::PropertyBag &PropBag) const = 0;

    // The frame drawing of every resize: the track is left empty.
    void UserControl_Resize();
    void DrawProgress();

    int MarqueePosition() const { return marqueePosition_; }
    // What the control shows (its persistent drawing surface).
    const QImage &surface() const { return surface_; }

Q_SIGNALS:
    // A property setter changed the named property.
    void PropertyChanged(const QString &PropertyName);
    // Mouse events with Button (1 left, 2 right, 4 middle), Shift (1 Shift,
    // 2 Ctrl, 4 Alt) and the position in the control's pixels.
    void MouseDown(int Button, int Shift, int X, int Y);
    void MouseMove(int Button, int Shift, int X, int Y);
    void MouseUp(int Button, int Shift, int X, int Y);

protected:
    Xp_ProgressBarBase(int initialValue, QWidget *parent);

    virtual void StepMarquee() = 0;
    void CalcLayout();
    // Copies the lead-in and block tiles of look L into Picture1 0 to 2.
    void copyLookTiles(int look);
    static bool isLook(int look);
    // Brings the surface to the control's size when a resize has not been
    // handled yet (a hidden control gets its resize event only when shown).
    void ensureSurface();

    void paint(const QImage &picture, int x, int y, int width, int height);
    void paint(const QImage &picture, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
               int sourceHeight);

    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    int min_ = 0;
    int max_ = 100;
    int value_ = 100;
    int style_ = Segmented;
    int progressLook_ = 0;
    int marqueePosition_ = 4;
    // Layout: W, H and the tile size, computed on resize.
    int layoutWidth_ = 0;
    int layoutHeight_ = 0;
    int tileWidth_ = 0;
    int tileHeight_ = 0;
    std::array<QImage, 5> Picture1;

private:
    QImage surface_;
    QSize laidOutSize_{-1, -1};
};
