#pragma once

#include <QColor>
#include <QImage>

namespace xpbar {

// The progress bar's fixed pictures, drawn once in code: the frame template,
// the empty-track tile and the 40 skin tiles of the eight looks.
//   tile 3L, 3L + 1, 3L + 2  the 8 x 10 lead-in tiles and block tile of look L
//   tile 24 + L, 32 + L      the 16 x 10 rightward and leftward trail tiles
class SkinTiles final {
public:
    static constexpr int LookCount = 8;
    static constexpr int TileCount = 40;
    static constexpr int TileWidth = 8;
    static constexpr int TileHeight = 10;
    static constexpr int TrailWidth = 16;
    static constexpr int FrameWidth = 59;
    static constexpr int FrameHeight = 13;

    static const QImage &frame();
    static const QImage &blank();
    // The skin tile of the given index; a null image outside 0 .. TileCount - 1.
    static const QImage &tile(int index);

    static const QColor Outline;
    static const QColor Bevel;
    static const QColor Interior;
};

} // namespace xpbar
