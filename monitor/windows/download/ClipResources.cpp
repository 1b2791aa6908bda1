/*
 * Draws the download clip at run time rather than loading it from a file. Each of the 16 frames is
 * a transparent 272 by 50 image with a spinning globe on the left, a folder on the right and a
 * sheet of paper travelling between them. FindClipResource builds every frame anew on each call
 * and gives them a 70 ms frame time. Any id other than kDownloadClip yields an empty clip, which
 * Animation::SendMessage treats as no clip.
 */
#include "monitor/windows/download/ClipResources.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int kWidth = 272;
constexpr int kHeight = 50;
constexpr int kFrames = 16;

void drawGlobe(QPainter &p, QPointF centre, qreal radius, int frame)
{
    QRadialGradient sea(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
    sea.setColorAt(0, QColor(120, 180, 255));
    sea.setColorAt(1, QColor(20, 70, 170));
    p.setPen(QPen(QColor(10, 40, 110), 1));
    p.setBrush(sea);
    p.drawEllipse(centre, radius, radius);
    // Meridians that turn with the frames, so the globe seems to spin.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(200, 230, 255, 170), 1));
    for (int m = 0; m < 3; ++m) {
        // Each of the three meridians is a third of a turn ahead of the one before, and its
        // ellipse width follows the sine of its phase. At frame 4, for example, the first meridian
        // has phase 0.25 and width radius·sin(π/4), about 0.71·radius.
        const qreal phase = std::fmod(frame / qreal(kFrames) + m / 3.0, 1.0);
        const qreal w = radius * std::sin(phase * M_PI);
        p.drawEllipse(centre, w, radius);
    }
    p.drawLine(QPointF(centre.x() - radius, centre.y()), QPointF(centre.x() + radius, centre.y()));
}

void drawFolder(QPainter &p, QRectF box)
{
    QPainterPath back;
    back.moveTo(box.left(), box.bottom());
    back.lineTo(box.left(), box.top() + 4);
    back.lineTo(box.left() + box.width() * 0.35, box.top() + 4);
    back.lineTo(box.left() + box.width() * 0.45, box.top());
    back.lineTo(box.right(), box.top());
    back.lineTo(box.right(), box.bottom());
    back.closeSubpath();
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(235, 190, 70));
    p.drawPath(back);
    p.setBrush(QColor(250, 215, 110));
    p.drawRect(QRectF(box.left(), box.top() + 9, box.width(), box.height() - 9));
}

void drawSheet(QPainter &p, QPointF centre, qreal angle)
{
    p.save();
    p.translate(centre);
    p.rotate(angle);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(-7, -9, 14, 18));
    p.setPen(QPen(QColor(120, 150, 200), 1));
    for (int line = 0; line < 4; ++line)
        p.drawLine(QPointF(-4, -5 + line * 4), QPointF(4, -5 + line * 4));
    p.restore();
}

QImage frame(int index)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF globe(28, 27);
    const QRectF folder(kWidth - 52, 12, 40, 30);
    drawGlobe(p, globe, 20, index);
    drawFolder(p, folder);
    // The sheet travels along an arc from the globe to the folder.
    const qreal t = index / qreal(kFrames - 1);
    const QPointF from(globe.x() + 24, 26), to(folder.center().x(), folder.top() + 10);
    const QPointF at(from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t - 22 * std::sin(t * M_PI));
    drawSheet(p, at, 360 * t);
    return image;
}

} // namespace

ClipResource FindClipResource(int id)
{
    ClipResource clip;
    if (id != kDownloadClip)
        return clip;
    for (int i = 0; i < kFrames; ++i)
        clip.frames.append(frame(i));
    clip.frameMilliseconds = 70;
    return clip;
}
