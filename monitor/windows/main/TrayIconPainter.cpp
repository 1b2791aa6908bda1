#include "monitor/windows/main/TrayIconPainter.h"

#include "monitor/windows/main/PictureBox.h"
#include "platform/files/Paths.h"
#include "platform/files/SafeWrite.h"
#include "platform/files/WriteAll.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Runtime.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int ImageOffset = 62;
constexpr int MaskOffset = 830;
constexpr int RowBytes = 48;
constexpr int MaskRowBytes = 4;

// The file every paint starts from: the header, a zero image and mask, and the trailer.
constexpr std::array<char, TrayIconPainter::IconFileSize> BlankFile = [] {
    constexpr std::uint8_t header[] = {
        0,  0, 1, 0, 1,  0, 16, 16, 0,  0, 1, 0, 24, 0, 104, 3, 0, 0, 22, 0, 0, 0, // directory and its one entry
        40, 0, 0, 0, 16, 0, 0,  0,  32, 0, 0, 0, 1,  0, 24,  0,                    // image header
        0,  0, 0, 0, 0,  3, 0,  0,                                                 // compression, image size 768
    };
    std::array<char, TrayIconPainter::IconFileSize> file{};
    for (std::size_t i = 0; i < sizeof header; ++i)
        file[i] = static_cast<char>(header[i]);
    file[894] = 13;
    file[895] = 10;
    return file;
}();

struct Pixel {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
};

constexpr Pixel Grey{128, 128, 128};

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

// The colour as the drawing surface holds it.
QRgb toRgb(std::int32_t color)
{
    const Pixel pixel = split(color);
    return qRgb(pixel.red, pixel.green, pixel.blue);
}

QByteArray blankIconFile()
{
    QByteArray file(TrayIconPainter::IconFileSize, Qt::Uninitialized);
    std::memcpy(file.data(), BlankFile.data(), BlankFile.size());
    return file;
}

// Pixel x of a row of the colour image.
void put(char *row, int x, Pixel pixel)
{
    row[3 * x] = static_cast<char>(pixel.blue);
    row[3 * x + 1] = static_cast<char>(pixel.green);
    row[3 * x + 2] = static_cast<char>(pixel.red);
}

// The icon file's picture: its colours, and its mask's set bits as transparent pixels.
QImage imageOf(const QByteArray &file)
{
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(file.constData());
    QImage image(16, 16, QImage::Format_ARGB32);
    uchar *lines = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int r = 0; r < 16; ++r) {
        auto *line = reinterpret_cast<QRgb *>(lines + (15 - r) * stride);
        const std::uint8_t *pixels = bytes + ImageOffset + r * RowBytes;
        const unsigned mask = (bytes[MaskOffset + r * MaskRowBytes] << 8) | bytes[MaskOffset + r * MaskRowBytes + 1];
        for (int x = 0; x < 16; ++x) {
            const bool transparent = (mask >> (15 - x)) & 1;
            line[x] = qRgba(pixels[3 * x + 2], pixels[3 * x + 1], pixels[3 * x], transparent ? 0 : 255);
        }
    }
    return image;
}

// All of the bytes at the start of the file; false when they cannot be written.
bool writeAtStart(int fd, const QByteArray &bytes)
{
    return hostio::writeAllAt(fd, bytes.constData(), std::size_t(bytes.size()), 0);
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

TrayIconPainter::~TrayIconPainter() { closeTempIcon(); }

QString TrayIconPainter::TempIconPath() { return vb::App::Path() + QStringLiteral("\\Temp.ico"); }

void TrayIconPainter::MakeIcon(std::int32_t Color1, std::int32_t Color2, std::int32_t Color3, std::int16_t hVal1,
                               std::int16_t hVal2, std::int16_t hVal3, PictureBox &picNotify1)
{
    const std::array<Pixel, 3> bars = {split(Color1), split(Color2), split(Color3)};
    QByteArray file = blankIconFile();
    char *bytes = file.data();

    // Three kinds of row: the feet (row 0), the bars with their shadows (rows
    // 1 to 14) and the top, whose shadow pixels are black. Black is 0, as the
    // rows start.
    std::array<char, RowBytes> feet{}, middle{}, top{};
    for (int bar = 0; bar < 3; ++bar) {
        const int left = bar * 6;
        for (int x = left; x < left + 3; ++x) {
            put(middle.data(), x, bars[static_cast<std::size_t>(bar)]);
            put(top.data(), x, bars[static_cast<std::size_t>(bar)]);
        }
        put(middle.data(), left + 3, Grey);
        for (int x = left + 1; x <= left + 3; ++x)
            put(feet.data(), x, Grey);
    }
    char *image = bytes + ImageOffset;
    std::memcpy(image, feet.data(), RowBytes);
    for (int r = 1; r < 15; ++r)
        std::memcpy(image + r * RowBytes, middle.data(), RowBytes);
    std::memcpy(image + 15 * RowBytes, top.data(), RowBytes);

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
        char *mask = bytes + MaskOffset + r * MaskRowBytes;
        mask[0] = static_cast<char>(first | m1 | m2a);
        mask[1] = static_cast<char>(second | m3 | m2b);
    }

    writeAndLoad(file, picNotify1);
}

void TrayIconPainter::clearPicture2() { m_picture2.fill(toRgb(m_backColor)); }

// The pixels a character covers when drawn with its top-left corner at the
// origin. Drawn once per character: laying out and rasterising the text at
// every icon is most of the cost of a number icon.
const TrayIconPainter::Glyph &TrayIconPainter::glyph(QChar character)
{
    auto found = m_glyphs.find(character.unicode());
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
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, QString(character));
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
    return m_glyphs.emplace(character.unicode(), std::move(glyph)).first->second;
}

void TrayIconPainter::drawCharacter(QChar character, std::int32_t color, int x, int y)
{
    const Glyph &shape = glyph(character);
    const QRgb rgb = toRgb(color);
    if (shape.exact) {
        uchar *bits = m_picture2.bits();
        const qsizetype stride = m_picture2.bytesPerLine();
        const int width = m_picture2.width();
        const int height = m_picture2.height();
        for (const QPoint &at : shape.pixels) {
            const int px = x + at.x();
            const int py = y + at.y();
            if (px >= 0 && py >= 0 && px < width && py < height)
                reinterpret_cast<QRgb *>(bits + py * stride)[px] = rgb;
        }
        return;
    }
    QPainter painter(&m_picture2);
    painter.setFont(m_font);
    painter.setPen(QColor(rgb));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(QRect(x, y, m_picture2.width(), m_picture2.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, QString(character));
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
    for (int i = 0; i < 3 && i < vText.size(); ++i) {
        const QChar character = vText.at(i);
        drawCharacter(character, greyColor, 5 * i + 1, 4);
        drawCharacter(character, colors[static_cast<std::size_t>(i)], 5 * i, 3);
    }

    // The image rows go bottom first; a pixel of the background colour is transparent.
    QByteArray file = blankIconFile();
    char *bytes = file.data();
    const QRgb background = toRgb(m_backColor) & RGB_MASK;
    for (int r = 0; r < 16; ++r) {
        const auto *line = reinterpret_cast<const QRgb *>(m_picture2.constScanLine(15 - r));
        char *pixels = bytes + ImageOffset + r * RowBytes;
        unsigned mask = 0;
        for (int x = 0; x < 16; ++x) {
            const QRgb rgb = line[x];
            pixels[3 * x] = static_cast<char>(qBlue(rgb));
            pixels[3 * x + 1] = static_cast<char>(qGreen(rgb));
            pixels[3 * x + 2] = static_cast<char>(qRed(rgb));
            if ((rgb & RGB_MASK) == background)
                mask |= 0x8000u >> x;
        }
        bytes[MaskOffset + r * MaskRowBytes] = static_cast<char>(mask >> 8);
        bytes[MaskOffset + r * MaskRowBytes + 1] = static_cast<char>(mask & 0xFF);
    }

    writeAndLoad(file, NewPicBox);
}

void TrayIconPainter::writeAndLoad(const QByteArray &file, PictureBox &target)
{
    writeTempIcon(file);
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

// Temp.ico stays open from paint to paint, so that each paint is one write
// over the start of the file instead of an open, a write and a close. Its name
// is looked at every time all the same: when the file was removed, replaced
// or moved away, it is opened (and made) again in its place, as a paint that
// opened it afresh would have done.
void TrayIconPainter::writeTempIcon(const QByteArray &file)
{
    if (m_tempIconFd >= 0 && tempIconStillThere() && writeAtStart(m_tempIconFd, file))
        return;
    closeTempIcon();
    // The program folder does not move while the program runs: the file's
    // place on this system is looked up only when the file is opened.
    const QString host = winpath::toHost(TempIconPath());
    if (host.isEmpty())
        throw std::runtime_error("Path/File access error");
    m_tempIconHost = QFile::encodeName(host);
    // Written over from the start and not shortened first, and only where it
    // is a plain file itself. A link in its place is replaced by a file of its
    // own (what the link names stays as it was); anything else (a pipe, a
    // device) is refused rather than written to, which could wait for ever.
    int fd = hostio::openInPlace(m_tempIconHost, O_RDWR | O_CREAT, 0600);
    if (fd < 0 && errno == ELOOP && hostio::replaceFile(m_tempIconHost, file, 0600))
        fd = hostio::openInPlace(m_tempIconHost, O_RDWR);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("Path/File access error");
    }
    // The owner's alone, as every file of the program; one that an earlier
    // version left readable by others becomes so too.
    if ((st.st_mode & 07777) != 0600)
        ::fchmod(fd, 0600);
    m_tempIconFd = fd;
    m_tempIconDevice = st.st_dev;
    m_tempIconInode = st.st_ino;
    if (!writeAtStart(m_tempIconFd, file)) {
        closeTempIcon();
        throw std::runtime_error("Path/File access error");
    }
}

bool TrayIconPainter::tempIconStillThere() const
{
    struct stat st {};
    // The name's own entry: a link put there since is not the file written to.
    return ::lstat(m_tempIconHost.constData(), &st) == 0 && st.st_dev == m_tempIconDevice &&
           st.st_ino == m_tempIconInode;
}

void TrayIconPainter::closeTempIcon()
{
    if (m_tempIconFd >= 0)
        ::close(m_tempIconFd);
    m_tempIconFd = -1;
}
