#pragma once

#include "platform/gdi/Drawing.h"
#include "platform/gdi/Regions.h"
#include "platform/runtime/PropertyBag.h"
#include "platform/runtime/widgets/MouseRelay.h"
#include "platform/runtime/widgets/TwipsControl.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>

// A control shaped by a picture: it shows its mask picture, and only the
// pixels of that picture whose colour differs from the mask colour belong to
// it; the rest is cut away (its window region), so that whatever lies behind
// shows through and mouse events reach it only over its shape. hRgn hands
// that shape out as a new region in the host window's coordinates, for the
// host to shape its own window with; the caller frees it.
//
// Positions and sizes in the host are twips (15 to a pixel); regions are pixels.
class Transparent final : public vb::TwipsControl {
    Q_OBJECT

public:
    explicit Transparent(QWidget *parent = nullptr);
    ~Transparent() override;

    // Sets the pixel at (X, y) (twips) of the drawing surface.
    void PSet_(float &X, float &y, std::int32_t &Color);
    // Clears what PSet_ drew; the picture stays.
    void Cls();
    void Refresh();
    // A new region: the control's shape moved into the host window's outer
    // coordinates (the host taken to have a sizing frame and a caption).
    // The caller owns it and frees it with DeleteObject.
    HRGN hRgn() const;
    HDC hdc() const { return dc_; }
    std::int32_t MaskColor() const { return maskColor_; }
    void setMaskColor(std::int32_t New_MaskColor);
    const QImage &MaskPicture() const { return maskPicture_; }
    void setMaskPicture(const QImage &New_MaskPicture);
    bool Enabled() const { return isEnabled(); }
    void setEnabled(bool New_Enabled);
    QWidget *hWnd() { return this; }
    // The colour (&HBBGGRR) of the surface at (X, y) twips; -1 outside the control.
    std::int32_t Point_(std::int32_t X, std::int32_t y) const;
    std::int16_t MousePointer() const { return mousePointer_; }
    void setMousePointer(std::int16_t New_MousePointer);
    const QImage &MouseIcon() const { return mouseIcon_; }
    void setMouseIcon(const QImage &New_MouseIcon);

    // The windowing runtime's side: the control's design data.
    void UserControl_ReadProperties(const vb::PropertyBag &PropBag);
    void UserControl_WriteProperties(vb::PropertyBag &PropBag) const;

    // What the host's container provides: position and size in twips (Left,
    // Top, Width and Height come with vb::TwipsControl), and Move.
    using vb::TwipsControl::Move;

Q_SIGNALS:
    void Click();
    void DblClick();
    void MouseDown(std::int16_t &Button, std::int16_t &Shift, float &X, float &y);
    void MouseMove(std::int16_t &Button, std::int16_t &Shift, float &X, float &y);
    void MouseUp(std::int16_t &Button, std::int16_t &Shift, float &X, float &y);
    void Resize();
    void Repaint();
    // A property was set; the host keeps its design data up to date with it.
    void PropertyChanged(const QString &PropertyName);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void reshape();
    // The control has a new size: raises Resize and fits the drawing surface.
    void resized() override;
    void relayMouse(QMouseEvent *event);

    std::int32_t maskColor_ = static_cast<std::int32_t>(0x8000000Fu);
    QImage maskPicture_;
    std::int16_t mousePointer_ = 0;
    QImage mouseIcon_;
    // What PSet_ draws, over the picture; transparent where nothing was drawn.
    QImage drawing_;
    HDC dc_{};

    QSize size_;
    vb::MouseRelay mouse_;
};
