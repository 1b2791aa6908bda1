#pragma once

#include "platform/gdi/Drawing.h"

#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <cstdint>

// A picture box surface whose GDI drawing is kept in an image, so that a part
// of it that is uncovered again shows its lines again. It paints its
// background colour, then what a subclass paints beneath the drawing (its
// lightweight controls), then the drawing. A change of size or background
// colour erases the drawing, as it would erase an invalidated window.
class PixmapSurface : public QWidget {
    Q_OBJECT
public:
    explicit PixmapSurface(QWidget *parent = nullptr);
    ~PixmapSurface() override;

    // The surface's device context, valid as long as the surface lives.
    HDC hDC() const;

    std::int32_t BackColor() const { return backColor_; }
    void setBackColor(std::int32_t color);

    // Erases the drawing (Cls).
    void Cls();

    // What has been drawn so far: transparent where nothing was drawn.
    const QImage &drawing() const;

protected:
    virtual void paintBeneathDrawing(QPainter &painter);
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void drawn(const QRect &rect);
    void flush();
    void fitDrawing(QSize size) const;

    // Kept at the surface's size from the first use of its device context on.
    mutable QImage drawing_;
    mutable bool drawingKept_ = false;
    HDC dc_{};
    // Lines drawn in a burst reach the screen together, at most once a frame.
    QRect dirty_;
    QTimer flush_;
    bool flushQueued_ = false;
    std::int32_t backColor_ = 0;
};
