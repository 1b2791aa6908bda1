#include "platform/gdi/PixmapSurface.h"

#include "platform/runtime/Runtime.h"

#include <QList>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

PixmapSurface::PixmapSurface(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    drawing_ = QImage(QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    drawing_.fill(Qt::transparent);
    dc_ = gdi::createImageDC(&drawing_, [this](const QRect &rect) { drawn(rect); });
    flush_.setSingleShot(true);
    flush_.setInterval(16);
    connect(&flush_, &QTimer::timeout, this, [this] { flush(); });
}

PixmapSurface::~PixmapSurface() { gdi::releaseImageDC(dc_); }

void PixmapSurface::drawn(const QRect &rect)
{
    // One rectangle around a burst's lines: a region of every line's own
    // rectangle costs more to build than repainting the few pixels between.
    dirty_ |= rect;
    if (flushQueued_ || flush_.isActive())
        return;
    // Lines drawn while the caller yields (a tick, a graph pass) reach the
    // screen with the rest of its changes, in the one repaint that follows it.
    if (vb::whenYieldsEnd(this, [this] { flush(); }))
        flushQueued_ = true;
    else
        flush_.start();
}

void PixmapSurface::flush()
{
    flushQueued_ = false;
    flush_.stop();
    if (!dirty_.isEmpty())
        update(dirty_);
    dirty_ = QRect();
}

void PixmapSurface::setBackColor(std::int32_t color)
{
    backColor_ = color;
    Cls();
}

HDC PixmapSurface::hDC() const
{
    if (!drawingKept_) {
        drawingKept_ = true;
        fitDrawing(size());
    }
    return dc_;
}

const QImage &PixmapSurface::drawing() const
{
    hDC();
    return drawing_;
}

// A surface that nobody draws on keeps no picture of its own: only its
// background and what a subclass paints beneath show.
void PixmapSurface::fitDrawing(QSize size) const
{
    size = size.expandedTo(QSize(1, 1));
    if (size == drawing_.size())
        return;
    // The device context keeps a pointer to drawing_, which is replaced in place.
    drawing_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    drawing_.fill(Qt::transparent);
}

void PixmapSurface::Cls()
{
    drawing_.fill(Qt::transparent);
    update();
}

void PixmapSurface::paintBeneathDrawing(QPainter &) {}

void PixmapSurface::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QColor back = gdi::toQColor(backColor_);
    // Painted a rectangle at a time: under a plain rectangular clip the
    // drawing is blended straight onto the window, where a clip of many
    // rectangles would take the general (and thread-pooled) span path.
    const QRegion &region = event->region();
    const QList<QRect> areas =
        region.rectCount() <= 8 ? QList<QRect>(region.begin(), region.end()) : QList<QRect>{region.boundingRect()};
    for (const QRect &area : areas) {
        painter.setClipRect(area);
        painter.fillRect(area, back);
        paintBeneathDrawing(painter);
        if (drawingKept_)
            painter.drawImage(area.topLeft(), drawing_, area);
    }
}

void PixmapSurface::resizeEvent(QResizeEvent *event)
{
    if (drawingKept_)
        fitDrawing(event->size());
    QWidget::resizeEvent(event);
}
