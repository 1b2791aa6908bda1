/*
 * Builds the floating window's three symbol pictures from character pixel maps. Each letter picks
 * a colour, and paint copies a map row by row into a white 18-row image. Flipping reverses the
 * rows, so one downward map also gives the upward arrow. Download and Upload use the 13-wide map;
 * Ping places the 9-wide map twice in a 21-wide image, down at column 0 and flipped at column 12,
 * leaving columns 9 to 11 white.
 */
#include "monitor/windows/floating/FloatingSymbols.h"

#include <array>

namespace FloatingSymbols {

namespace {

// '.' the white background, 'R' the dark outline, 'O' orange, 'Y' the
// yellow heart of the flame.
// clang-format off
constexpr std::array<const char *, 18> WideDown = {
    "......R......",
    "..R..RYR..R..",
    "..RR.RYR.RR..",
    ".RYR.RYR.RYR.",
    ".RYORYYYROYR.",
    "..ROOYYYOOR..",
    "...ROYYYOR...",
    "...ROYYYOR...",
    "...ROYYYOR...",
    "...ROYYYOR...",
    "...ROYYYOR...",
    "RRRROYYYORRRR",
    ".ROOOYYYOOOR.",
    "..ROOOYOOOR..",
    "...ROOYOOR...",
    "....ROYOR....",
    ".....ROR.....",
    "......R......",
};

constexpr std::array<const char *, 18> NarrowDown = {
    "....R....",
    ".R.RYR.R.",
    "RYRRYRRYR",
    "RYOYYYOYR",
    ".ROYYYOR.",
    "..ROYOR..",
    "..ROYOR..",
    "..ROYOR..",
    "..ROYOR..",
    "..ROYOR..",
    "..ROYOR..",
    "..ROYOR..",
    "..ROYOR..",
    "RRROYORRR",
    ".ROOYOOR.",
    "..ROYOR..",
    "...RYR...",
    "....R....",
};
// clang-format on

QRgb colourOf(char c)
{
    switch (c) {
    case 'R':
        return qRgb(0xB8, 0x3C, 0x00);
    case 'O':
        return qRgb(0xFF, 0x8C, 0x00);
    case 'Y':
        return qRgb(0xFF, 0xC8, 0x30);
    // Any other character, '.' included, gives white, the colour the symbols cut away.
    default:
        return qRgb(0xFF, 0xFF, 0xFF);
    }
}

// Paints a pixel map into the image at column x0, upside down when flipped.
void paint(QImage &image, const std::array<const char *, 18> &rows, int x0, bool flipped)
{
    for (int y = 0; y < int(rows.size()); ++y) {
        // With flipped, row y takes map row 17 - y, so the map's last row lands on top.
        const char *row = rows[std::size_t(flipped ? int(rows.size()) - 1 - y : y)];
        for (int x = 0; row[x] != '\0'; ++x)
            image.setPixel(x0 + x, y, colourOf(row[x]));
    }
}

QImage blank(int width)
{
    // The fill leaves any column no map covers white, and so cut away.
    QImage image(width, 18, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

QImage Download()
{
    QImage image = blank(13);
    paint(image, WideDown, 0, false);
    return image;
}

QImage Upload()
{
    QImage image = blank(13);
    paint(image, WideDown, 0, true);
    return image;
}

QImage Ping()
{
    QImage image = blank(21);
    paint(image, NarrowDown, 0, false);
    paint(image, NarrowDown, 12, true);
    return image;
}

} // namespace FloatingSymbols
