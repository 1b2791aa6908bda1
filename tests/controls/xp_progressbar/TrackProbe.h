#pragma once

#include "controls/xp_progressbar/SkinTiles.h"

#include <QImage>
#include <QList>
#include <QPair>

// Reads what a progress bar shows on its track.
namespace trackprobe {

using Run = QPair<int, int>; // first and last column, inclusive
using Runs = QList<Run>;

// The bars under test are 100 x 17 pixels: the track is rows 3 to 13.
constexpr int Width = 100;
constexpr int Height = 17;
constexpr int MiddleRow = 8;

// Runs of painted (not white) columns along one row, between the frame's bevels.
inline Runs paintedRuns(const QImage &surface, int row = MiddleRow)
{
    Runs runs;
    const QRgb white = xpbar::SkinTiles::Interior.rgb();
    for (int x = 2; x <= surface.width() - 3; ++x) {
        if (surface.pixel(x, row) == white)
            continue;
        if (!runs.isEmpty() && runs.last().second == x - 1)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    return runs;
}

// Blocks of the segmented style: width 8 from x = 4, every 10 pixels, up to `last`.
inline Runs blocks(int last, int lastWidth = 8)
{
    Runs runs;
    for (int x = 4; x <= last; x += 10)
        runs.append({x, x + (x == last ? lastWidth : 8) - 1});
    return runs;
}

inline int whiteness(QRgb pixel) { return qRed(pixel) + qGreen(pixel) + qBlue(pixel); }

} // namespace trackprobe
