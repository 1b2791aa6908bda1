#pragma once

#include "platform/gdi/Drawing.h"

#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

// A picture box surface whose GDI drawing is kept in an image, so that a part
// of it that is uncovered again shows its lines again. It paints its
// background colour, then what a subclass paints beneath the drawing (its
// lightweight controls), then the drawing. A change of size or background
// colour erases the drawing, as it would erase an invalidated window.
//
// Surfaces are repainted often (at each burst of lines, whole when a graph
// scrolls), so one with something beneath its drawing keeps its background
// and what lies beneath in an opaque picture of its own, painted again only
// when the subclass's description of it (describeBeneath), the background
// colour or the size changes.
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
    // Paints what lies beneath the drawing, in the surface's coordinates.
    virtual void paintBeneathDrawing(QPainter &painter);
    // Appends to key all that paintBeneathDrawing's picture depends on (its
    // controls' pixel positions and colours, say): the picture is kept while
    // the key stays the same. Nothing appended means nothing beneath.
    virtual void describeBeneath(std::vector<std::int32_t> &key) const;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void drawn(const QRect &rect);
    void flush();
    void fitDrawing(QSize size) const;
    bool beneathChanged(const QColor &back);

    // Kept at the surface's size from the first use of its device context on.
    mutable QImage drawing_;
    mutable bool drawingKept_ = false;
    HDC dc_{};
    // Lines drawn in a burst reach the screen together, at most once a frame.
    QRect dirty_;
    QTimer flush_;
    bool flushQueued_ = false;
    std::int32_t backColor_ = 0;
    // Background and what lies beneath the drawing, when there is something
    // beneath; beneathKey_ describes it, nextKey_ is the description compared.
    QImage beneath_;
    std::vector<std::int32_t> beneathKey_;
    std::vector<std::int32_t> nextKey_;
};
