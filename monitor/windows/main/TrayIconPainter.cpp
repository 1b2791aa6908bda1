#include "monitor/windows/main/TrayIconPainter.h"

#include "monitor/windows/main/PictureBox.h"
#include "platform/files/Paths.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Runtime.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

constexpr int HeaderSize = 62;
constexpr int ImageOffset = 62;
constexpr int MaskOffset = 830;
constexpr int RowBytes = 48;

constexpr std::array<std::uint8_t, HeaderSize> Header = {
    0,  0, 1, 0, 1,  0, 16, 16, 0,  0, 1, 0, 24, 0, 104, 3, 0, 0, 22, 0, 0, 0, // directory and its one entry
    40, 0, 0, 0, 16, 0, 0,  0,  32, 0, 0, 0, 1,  0, 24,  0,                    // image header
    0,  0, 0, 0, 0,  3, 0,  0,                                                 // compression, image size 768
};

struct Pixel {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
};

constexpr Pixel Grey{128, 128, 128};
constexpr Pixel Black{0, 0, 0};

// The colour's bytes; a colour whose bytes do not fit is an overflow.
Pixel split(std::int32_t color)
{
    if (color < 0 || color > 16777215)
        throw std::overflow_error("Overflow");
    const std::int32_t blue = color / 65536;
    const std::int32_t green = (color - 65536 * blue) / 256;
    const std::int32_t red = color - 65536 * blue - 256 * green;
    return Pixel{static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(red)};
}

QByteArray emptyIconFile()
{
    QByteArray file(TrayIconPainter::IconFileSize, '\0');
    std::copy(Header.begin(), Header.end(), file.begin());
    file[894] = 13;
    file[895] = 10;
    return file;
}

// Row r counts from the bottom, as the file stores them.
void setPixel(QByteArray &file, int r, int x, Pixel pixel)
{
    const int at = ImageOffset + r * RowBytes + x * 3;
    file[at] = static_cast<char>(pixel.blue);
    file[at + 1] = static_cast<char>(pixel.green);
    file[at + 2] = static_cast<char>(pixel.red);
}

void setMask(QByteArray &file, int r, std::uint8_t first, std::uint8_t second)
{
    file[MaskOffset + r * 4] = static_cast<char>(first);
    file[MaskOffset + r * 4 + 1] = static_cast<char>(second);
}

QColor toQColor(std::int32_t color)
{
    const Pixel pixel = split(color);
    return QColor(pixel.red, pixel.green, pixel.blue);
}

// The icon file's picture: its colours, and its mask's set bits as transparent pixels.
QImage imageOf(const QByteArray &file)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    for (int r = 0; r < 16; ++r) {
        const int y = 15 - r;
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < 16; ++x) {
            const int at = ImageOffset + r * RowBytes + x * 3;
            const auto byte = [&](int i) { return static_cast<std::uint8_t>(file[at + i]); };
            const bool transparent = (static_cast<std::uint8_t>(file[MaskOffset + r * 4 + x / 8]) >> (7 - x % 8)) & 1;
            line[x] = qRgba(byte(2), byte(1), byte(0), transparent ? 0 : 255);
        }
    }
    return image;
}

// An icon drawn from one picture held in memory. Unlike an icon made from a
// pixmap, it leaves nothing in the shared pixmap cache when it is shown at
// another size, so a new icon every few seconds costs no memory.
class PictureIconEngine final : public QIconEngine {
public:
    explicit PictureIconEngine(QImage image) : m_image(std::move(image)) {}
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        painter->drawImage(rect, m_image);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        return QPixmap::fromImage(size == m_image.size() ? m_image : m_image.scaled(size));
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {m_image.size()}; }
    QIconEngine *clone() const override { return new PictureIconEngine(m_image); }
    QString key() const override { return QStringLiteral("PictureIconEngine"); }

private:
    QImage m_image;
};

std::int32_t fromQRgb(QRgb rgb) { return qRed(rgb) + 256 * qGreen(rgb) + 65536 * qBlue(rgb); }

} // namespace

TrayIconPainter::TrayIconPainter(RandomSource random)
    : m_random(std::move(random)), m_picture2(vb::toPixels(300), vb::toPixels(300), QImage::Format_RGB32)
{
    if (!m_random)
        m_random = [] { return QRandomGenerator::global()->generateDouble(); };
    // "MS Serif" at 6 points: 8 pixels on a 96-dpi surface, drawn without smoothing like the bitmap font.
    m_font.setFamily(QStringLiteral("MS Serif"));
    m_font.setStyleHint(QFont::Serif, QFont::NoAntialias);
    m_font.setPixelSize(8);
    m_font.setBold(false);
    clearPicture2();
}

QString TrayIconPainter::TempIconPath() { return vb::App::Path() + QStringLiteral("\\Temp.ico"); }

void TrayIconPainter::MakeIcon(std::int32_t Color1, std::int32_t Color2, std::int32_t Color3, std::int16_t hVal1,
                               std::int16_t hVal2, std::int16_t hVal3, PictureBox &picNotify1)
{
    const Pixel c1 = split(Color1);
    const Pixel c2 = split(Color2);
    const Pixel c3 = split(Color3);
    QByteArray file = emptyIconFile();

    for (int r = 0; r < 16; ++r) {
        const bool foot = r == 0;
        const bool top = r == 15;
        const std::array<Pixel, 3> bars = {c1, c2, c3};
        for (int bar = 0; bar < 3; ++bar) {
            const int left = bar * 6;
            for (int x = left; x < left + 3; ++x) {
                Pixel pixel = foot ? Grey : bars[bar];
                if (foot && x == left)
                    pixel = Black;
                setPixel(file, r, x, pixel);
            }
            setPixel(file, r, left + 3, top ? Black : Grey);
            if (bar < 2) {
                setPixel(file, r, left + 4, Black);
                setPixel(file, r, left + 5, Black);
            }
        }
    }

    // A negative height is drawn as 0: the bar and its foot are hidden, as for 0 itself.
    const int h1 = std::max<int>(hVal1, 0);
    const int h2 = std::max<int>(hVal2, 0);
    const int h3 = std::max<int>(hVal3, 0);
    std::uint8_t m1 = 0, m2a = 0, m2b = 0, m3 = 0;
    for (int r = 0; r < 16; ++r) {
        if (r == h1 + 1)
            m1 = 0xF0;
        if (r == h2 + 1) {
            m2a = 0x0F;
            m2b = 0xF0;
        }
        if (r == h3 + 1)
            m3 = 0x0F;
        if (r == h1)
            m1 = 0x10;
        if (r == h2)
            m2b = 0x40;
        if (r == h3)
            m3 = 0x01;
        if (r == h1 && h1 == 0)
            m1 = 0xF0;
        if (r == h2 && h2 == 0) {
            m2a = 0x0F;
            m2b = 0xF0;
        }
        if (r == h3 && h3 == 0)
            m3 = 0x0F;
        std::uint8_t first = 0x0C, second = 0x30;
        if (r == 0) {
            first = 0x8E;
            second = 0x38;
        } else if (r == 15) {
            first = 0x1C;
            second = 0x71;
        }
        setMask(file, r, static_cast<std::uint8_t>(first | m1 | m2a), static_cast<std::uint8_t>(second | m3 | m2b));
    }

    writeAndLoad(file, picNotify1);
}

void TrayIconPainter::clearPicture2() { m_picture2.fill(toQColor(m_backColor)); }

// The pixels a character covers when drawn with its top-left corner at the
// origin. Drawn once per character: laying out and rasterising the text at
// every icon is most of the cost of a number icon.
const TrayIconPainter::Glyph &TrayIconPainter::glyph(const QString &character)
{
    auto found = m_glyphs.find(character);
    if (found != m_glyphs.end())
        return found->second;
    // Room on every side, so that nothing of the character is cut off here
    // that the picture itself would have kept.
    constexpr int Pad = 16;
    QImage mask(m_picture2.width() + 2 * Pad, m_picture2.height() + 2 * Pad, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setFont(m_font);
        painter.setPen(Qt::white);
        painter.setBackgroundMode(Qt::TransparentMode);
        painter.drawText(QRect(Pad, Pad, m_picture2.width(), m_picture2.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, character);
    }
    Glyph glyph;
    for (int y = 0; y < mask.height() && glyph.exact; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        for (int x = 0; x < mask.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha == 255) {
                glyph.pixels.emplace_back(x - Pad, y - Pad);
            } else if (alpha != 0) {
                // A smoothed edge cannot be replayed exactly: such a font is drawn each time.
                glyph.exact = false;
                glyph.pixels.clear();
                break;
            }
        }
    }
    return m_glyphs.emplace(character, std::move(glyph)).first->second;
}

void TrayIconPainter::drawCharacter(const QString &character, std::int32_t color, int x, int y)
{
    const Glyph &shape = glyph(character);
    if (shape.exact) {
        const QRgb rgb = toQColor(color).rgb();
        for (const QPoint &at : shape.pixels) {
            const int px = x + at.x();
            const int py = y + at.y();
            if (px >= 0 && py >= 0 && px < m_picture2.width() && py < m_picture2.height())
                reinterpret_cast<QRgb *>(m_picture2.scanLine(py))[px] = rgb;
        }
        return;
    }
    QPainter painter(&m_picture2);
    painter.setFont(m_font);
    painter.setPen(toQColor(color));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(QRect(x, y, m_picture2.width(), m_picture2.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, character);
}

void TrayIconPainter::MakeNumberIcon(const QString &vText, std::int32_t Color1, std::int32_t Color2,
                                     std::int32_t Color3, PictureBox &NewPicBox)
{
    const std::array<std::int32_t, 3> colors = {Color1, Color2, Color3};
    for (std::int32_t color : colors)
        split(color);

    clearPicture2();
    while (std::find(colors.begin(), colors.end(), m_backColor) != colors.end()) {
        m_backColor = static_cast<std::int32_t>(m_random() * 16777215 + 1);
        clearPicture2();
    }

    const int greyColor = 128 + 256 * 128 + 65536 * 128;
    for (int i = 0; i < 3; ++i) {
        const QString character = vText.mid(i, 1);
        if (character.isEmpty())
            continue;
        drawCharacter(character, greyColor, 5 * i + 1, 4);
        drawCharacter(character, colors[static_cast<std::size_t>(i)], 5 * i, 3);
    }

    QByteArray file = emptyIconFile();
    for (int y = 15; y >= 0; --y) {
        const int r = 15 - y;
        std::uint8_t mask[2] = {0, 0};
        for (int x = 0; x < 16; ++x) {
            const std::int32_t color = fromQRgb(m_picture2.pixel(x, y));
            setPixel(file, r, x, split(color));
            if (color == m_backColor)
                mask[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        setMask(file, r, mask[0], mask[1]);
    }

    writeAndLoad(file, NewPicBox);
}

void TrayIconPainter::writeAndLoad(const QByteArray &file, PictureBox &target)
{
    // The program folder does not move while the program runs: the file's
    // place on this system is looked up again only when it cannot be opened.
    const QString windowsPath = TempIconPath();
    if (m_tempIconFor != windowsPath) {
        m_tempIconFor = windowsPath;
        m_tempIconHost = winpath::toHost(windowsPath);
    }
    {
        // Written over from the start and not shortened first.
        QFile out(m_tempIconHost);
        if (m_tempIconHost.isEmpty() || !out.open(QIODevice::ReadWrite)) {
            m_tempIconHost = winpath::toHost(windowsPath);
            out.setFileName(m_tempIconHost);
            if (m_tempIconHost.isEmpty() || !out.open(QIODevice::ReadWrite))
                throw std::runtime_error("Path/File access error");
        }
        if (out.write(file) != file.size() || !out.flush())
            throw std::runtime_error("Path/File access error");
    }
    // The picture is the file just written, built from the bytes in memory.
    // A box that already shows this very picture keeps it, so the icon it
    // feeds is set only when its picture changes.
    auto shown = std::find_if(m_shown.begin(), m_shown.end(), [&](const Shown &s) { return s.box == &target; });
    if (shown == m_shown.end() || shown->file != file || target.Picture().isNull()) {
        target.setPicture(QIcon(new PictureIconEngine(imageOf(file))));
        std::erase_if(m_shown, [](const Shown &s) { return s.box.isNull(); });
        shown = std::find_if(m_shown.begin(), m_shown.end(), [&](const Shown &s) { return s.box == &target; });
        if (shown == m_shown.end())
            m_shown.push_back({&target, file});
        else
            shown->file = file;
    }
    vb::DoEvents();
}
