#pragma once

#include <QImage>

namespace xpbar {

// Paints the source rectangle (x2, y2, width2, height2) of a picture stretched
// onto the destination rectangle (x1, y1, width1, height1) of a surface, pixel
// for pixel without smoothing. A negative destination width or height mirrors
// the picture, which then covers x1 + width1 .. x1 (or y1 + height1 .. y1).
// Where the source rectangle reaches past the picture, the surface keeps what
// it had; destination pixels outside the surface are dropped. The surface is a
// 32-bit image (Format_RGB32 or ARGB32).
void PaintPicture(QImage &surface, const QImage &picture, int x1, int y1, int width1, int height1, int x2, int y2,
                  int width2, int height2);

// The whole picture stretched onto the destination rectangle.
void PaintPicture(QImage &surface, const QImage &picture, int x1, int y1, int width1, int height1);

} // namespace xpbar
