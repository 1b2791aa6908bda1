#include "controls/xp_progressbar/SkinTiles.h"

#include <QPainter>

#include <array>
#include <cmath>

namespace xpbar {

const QColor SkinTiles::Outline = QColor(104, 104, 104);
const QColor SkinTiles::Bevel = QColor(190, 190, 190);
const QColor SkinTiles::Interior = QColor(255, 255, 255);

namespace {

constexpr std::array<QRgb, SkinTiles::LookCount> LookColours = {
    qRgb(40, 176, 56),   // green
    qRgb(44, 98, 214),   // blue
    qRgb(22, 112, 44),   // dark green
    qRgb(232, 160, 24),  // amber
    qRgb(138, 168, 118), // sage green
    qRgb(128, 128, 128), // grey
    qRgb(238, 212, 36),  // yellow
    qRgb(242, 118, 22),  // orange
};

// The palest tint the lead-in and trail tiles start from; kept short of white
// so that every tile pixel stands out from the empty track.
constexpr double PaleTint = 0.78;
constexpr double LeadTint = 0.45;

QColor towardsWhite(QColor colour, double amount)
{
    auto mix = [amount](int c) { return static_cast<int>(std::lround(c + (255 - c) * amount)); };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

// Lighter at the top and bottom rows, the full colour through the middle.
double rowShade(int y, int height)
{
    const double middle = (height - 1) / 2.0;
    const double distance = std::abs(y - middle) / middle;
    return 0.5 * distance * distance;
}

// A tile whose tint runs from `fromTint` at its left column to `toTint` at its
// right one (0 = the full colour, towards 1 = white), shaded by row.
QImage shadedTile(QColor colour, int width, double fromTint, double toTint)
{
    QImage tile(width, SkinTiles::TileHeight, QImage::Format_RGB32);
    QPainter painter(&tile);
    for (int x = 0; x < width; ++x) {
        const double tint = width == 1 ? toTint : fromTint + (toTint - fromTint) * x / (width - 1);
        const QColor column = towardsWhite(colour, tint);
        for (int y = 0; y < SkinTiles::TileHeight; ++y)
            painter.fillRect(x, y, 1, 1, towardsWhite(column, rowShade(y, SkinTiles::TileHeight)));
    }
    return tile;
}

QImage makeFrame()
{
    constexpr int w = SkinTiles::FrameWidth;
    constexpr int h = SkinTiles::FrameHeight;
    QImage frame(w, h, QImage::Format_RGB32);
    frame.fill(SkinTiles::Interior);
    QPainter painter(&frame);
    // Outline one pixel in from each corner, so the corner pixels stay white.
    painter.fillRect(1, 0, w - 2, 1, SkinTiles::Outline);
    painter.fillRect(1, h - 1, w - 2, 1, SkinTiles::Outline);
    painter.fillRect(0, 1, 1, h - 2, SkinTiles::Outline);
    painter.fillRect(w - 1, 1, 1, h - 2, SkinTiles::Outline);
    // Bevel just inside the outline; the cut corners take the bevel colour.
    painter.fillRect(1, 1, w - 2, 1, SkinTiles::Bevel);
    painter.fillRect(1, h - 2, w - 2, 1, SkinTiles::Bevel);
    painter.fillRect(1, 1, 1, h - 2, SkinTiles::Bevel);
    painter.fillRect(w - 2, 1, 1, h - 2, SkinTiles::Bevel);
    return frame;
}

struct Pictures {
    QImage frame = makeFrame();
    QImage blank;
    std::array<QImage, SkinTiles::TileCount> tiles;

    Pictures()
    {
        blank = QImage(SkinTiles::TileWidth, SkinTiles::TileHeight, QImage::Format_RGB32);
        blank.fill(SkinTiles::Interior);
        for (int look = 0; look < SkinTiles::LookCount; ++look) {
            const QColor colour = QColor::fromRgb(LookColours[look]);
            tiles[3 * look] = shadedTile(colour, SkinTiles::TileWidth, PaleTint, LeadTint);
            tiles[3 * look + 1] = shadedTile(colour, SkinTiles::TileWidth, LeadTint, 0.0);
            tiles[3 * look + 2] = shadedTile(colour, SkinTiles::TileWidth, 0.0, 0.0);
            tiles[24 + look] = shadedTile(colour, SkinTiles::TrailWidth, PaleTint, 0.0);
            tiles[32 + look] = shadedTile(colour, SkinTiles::TrailWidth, 0.0, PaleTint);
        }
    }
};

const Pictures &pictures()
{
    static const Pictures all;
    return all;
}

} // namespace

const QImage &SkinTiles::frame() { return pictures().frame; }

const QImage &SkinTiles::blank() { return pictures().blank; }

const QImage &SkinTiles::tile(int index)
{
    static const QImage none;
    return index >= 0 && index < TileCount ? pictures().tiles[index] : none;
}

} // namespace xpbar
