/*
 * Copies a stretched, optionally mirrored source rectangle onto a 32-bit surface by nearest-pixel
 * sampling, clipping both to the surface and to the picture. The short overload passes the whole
 * picture as the source.
 */
#include "controls/xp_progressbar/PaintPicture.h"

#include <cstdint>
#include <cstdlib>

namespace xpbar {

namespace {

// Source coordinate of destination step i of n, taken at the step's centre.
int sourceAt(int origin, int i, int n, int sourceLength)
{
    // The step's centre maps to the source in 64-bit arithmetic. Example: n = 4 steps over 2
    // source pixels give (1·2)/8 = 0, 6/8 = 0, 10/8 = 1 and 14/8 = 1, so each source pixel fills
    // two steps.
    return origin + static_cast<int>((2 * static_cast<std::int64_t>(i) + 1) * sourceLength / (2 * std::int64_t(n)));
}

} // namespace

void PaintPicture(QImage &surface, const QImage &picture, int x1, int y1, int width1, int height1, int x2, int y2,
                  int width2, int height2)
{
    if (surface.isNull() || picture.isNull() || surface.depth() != 32 || width1 == 0 || height1 == 0 || width2 <= 0 ||
        height2 <= 0)
        return;
    // The picture is converted to the surface's format so that pixels can be copied as raw QRgb
    // words.
    const QImage source = picture.format() == surface.format() ? picture : picture.convertToFormat(surface.format());
    const bool mirrorX = width1 < 0;
    const bool mirrorY = height1 < 0;
    const int w = std::abs(width1);
    const int h = std::abs(height1);
    // Mirrored rectangles are turned into a positive span. Example: x1 = 10 with width1 = -4
    // covers 6..9, and dx = 0 samples source step 3.
    const int left = mirrorX ? x1 + width1 : x1;
    const int top = mirrorY ? y1 + height1 : y1;

    // Clipping to the surface: with left = -2, dx starts at 2, so destination column 0 is the
    // first one written.
    const int firstX = std::max(0, -left);
    const int lastX = std::min(w, surface.width() - left);
    const int firstY = std::max(0, -top);
    const int lastY = std::min(h, surface.height() - top);
    for (int dy = firstY; dy < lastY; ++dy) {
        const int sy = sourceAt(y2, mirrorY ? h - 1 - dy : dy, h, height2);
        // Rows and columns that fall outside the picture are skipped, which leaves the surface's
        // old pixels there.
        if (sy < 0 || sy >= source.height())
            continue;
        const auto *from = reinterpret_cast<const QRgb *>(source.constScanLine(sy));
        auto *to = reinterpret_cast<QRgb *>(surface.scanLine(top + dy));
        for (int dx = firstX; dx < lastX; ++dx) {
            const int sx = sourceAt(x2, mirrorX ? w - 1 - dx : dx, w, width2);
            if (sx < 0 || sx >= source.width())
                continue;
            to[left + dx] = from[sx];
        }
    }
}

void PaintPicture(QImage &surface, const QImage &picture, int x1, int y1, int width1, int height1)
{
    PaintPicture(surface, picture, x1, y1, width1, height1, 0, 0, picture.width(), picture.height());
}

} // namespace xpbar
