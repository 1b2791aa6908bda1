/*
 * Paints the about window's two pictures with QPainter: a square logo of a rounded face with two
 * traffic traces, and a diagonal gradient background with a faint band of bars along its bottom.
 * Both are built fresh at the size the caller asks for.
 */
#include "monitor/windows/about/AboutArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace AboutArt {

QImage Logo(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // All geometry is given as fractions of the size so the logo scales: at 64 pixels the face
    // starts at 2.56 and is 58.88 wide.
    const qreal s = size;
    QLinearGradient face(0, 0, 0, s);
    face.setColorAt(0, QColor(60, 110, 200));
    face.setColorAt(1, QColor(15, 45, 120));
    p.setPen(QPen(QColor(10, 30, 80), s / 32));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), s * 0.18, s * 0.18);

    // Download and upload traces.
    const qreal down[] = {0.70, 0.55, 0.62, 0.40, 0.48, 0.30, 0.36, 0.22};
    const qreal up[] = {0.82, 0.78, 0.74, 0.79, 0.68, 0.72, 0.64, 0.66};
    // The eight points are spaced 0.097 of the size apart from x = 0.16, so the last one lands
    // near 0.84. The up trace is drawn first, so the down trace lies over it where they meet.
    auto trace = [&](const qreal *ys, QColor colour) {
        QPainterPath path;
        for (int i = 0; i < 8; ++i) {
            const QPointF point(s * (0.16 + i * 0.097), s * ys[i]);
            i == 0 ? path.moveTo(point) : path.lineTo(point);
        }
        p.setPen(QPen(colour, s / 18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    };
    trace(up, QColor(255, 170, 40));
    trace(down, QColor(120, 240, 120));
    return image;
}

QImage Background(QSize size)
{
    // The image is not filled first, because the gradient fillRect covers every pixel.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient shade(0, 0, size.width(), size.height());
    shade.setColorAt(0, QColor(250, 251, 255));
    shade.setColorAt(1, QColor(222, 230, 245));
    p.fillRect(image.rect(), shade);
    // A faint band of bars along the bottom edge.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 205, 235, 120));
    for (int x = 0, i = 0; x < size.width(); x += 9, ++i) {
        // Bars are 6 pixels wide, 9 apart, and 6 to 28 pixels high by i*37 mod 23: the first three
        // are 6, 20 and 11 high.
        const int h = 6 + (i * 37 % 23);
        p.drawRect(x, size.height() - h, 6, h);
    }
    return image;
}

} // namespace AboutArt
