#include "platform/gdi/PixmapSurface.h"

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
    connect(&flush_, &QTimer::timeout, this, [this] {
        update(dirty_);
        dirty_ = QRegion();
    });
}

PixmapSurface::~PixmapSurface() { gdi::releaseImageDC(dc_); }

void PixmapSurface::drawn(const QRect &rect)
{
    dirty_ += rect;
    if (!flush_.isActive())
        flush_.start();
}

void PixmapSurface::setBackColor(std::int32_t color)
{
    backColor_ = color;
    Cls();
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
    painter.setClipRegion(event->region());
    painter.fillRect(rect(), gdi::toQColor(backColor_));
    paintBeneathDrawing(painter);
    painter.drawImage(0, 0, drawing_);
}

void PixmapSurface::resizeEvent(QResizeEvent *event)
{
    const QSize size = event->size().expandedTo(QSize(1, 1));
    if (size != drawing_.size()) {
        // The device context keeps a pointer to drawing_, which is replaced in place.
        drawing_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        drawing_.fill(Qt::transparent);
    }
    QWidget::resizeEvent(event);
}
