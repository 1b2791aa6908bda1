#include "monitor/windows/main/TrayIconPainter.h"
#include "monitor/windows/main/PictureBox.h"
#include "platform/files/Paths.h"
#include "platform/runtime/App.h"
#include "tests/support/FileModes.h"
#include "tests/support/PlantedLink.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include <sys/stat.h>

namespace {

constexpr std::int32_t Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000;

class TrayIconPainterTest : public ::testing::Test {
protected:
    void SetUp() override { vb::App::setHostExecutable(testsupport::tempDir() + "/Vantrel"); }

    static QByteArray iconFile()
    {
        QFile file(winpath::toHost(TrayIconPainter::TempIconPath()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QByteArray barIcon(std::int16_t h1, std::int16_t h2, std::int16_t h3)
    {
        painter.MakeIcon(Red, Green, Blue, h1, h2, h3, picNotify1);
        return iconFile();
    }

    QByteArray numberIcon(const QString &text, std::int32_t c1, std::int32_t c2, std::int32_t c3)
    {
        painter.MakeNumberIcon(text, c1, c2, c3, picNotify2);
        return iconFile();
    }

    // The two mask bytes of row r (from the bottom) as "8E 3F".
    static QString maskRow(const QByteArray &file, int r)
    {
        return QString("%1 %2")
            .arg(static_cast<std::uint8_t>(file[830 + 4 * r]), 2, 16, QChar('0'))
            .arg(static_cast<std::uint8_t>(file[830 + 4 * r + 1]), 2, 16, QChar('0'))
            .toUpper();
    }

    static bool transparent(const QByteArray &file, int r, int x)
    {
        return (static_cast<std::uint8_t>(file[830 + 4 * r + x / 8]) >> (7 - x % 8)) & 1;
    }

    // Blue, green, red of pixel x in row r, as a colour value (red in the low byte).
    static std::int32_t pixel(const QByteArray &file, int r, int x)
    {
        const int at = 62 + 48 * r + 3 * x;
        return static_cast<std::uint8_t>(file[at + 2]) + 256 * static_cast<std::uint8_t>(file[at + 1]) +
               65536 * static_cast<std::uint8_t>(file[at]);
    }

    std::deque<double> randoms;
    TrayIconPainter painter{[this] {
        const double r = randoms.empty() ? 0.5 : randoms.front();
        if (!randoms.empty())
            randoms.pop_front();
        return r;
    }};
    PictureBox picNotify1;
    PictureBox picNotify2;
};

TEST_F(TrayIconPainterTest, FileLayoutHeaderAndTrailer)
{
    const QByteArray file = barIcon(16, 8, 0);
    ASSERT_EQ(file.size(), 898);
    const std::array<std::uint8_t, 62> header = {0, 0, 1,  0, 1,  0, 16, 16, 0, 0, 1,  0, 24, 0, 104, 3,
                                                 0, 0, 22, 0, 0,  0, 40, 0,  0, 0, 16, 0, 0,  0, 32,  0,
                                                 0, 0, 1,  0, 24, 0, 0,  0,  0, 0, 0,  3, 0,  0};
    for (int i = 0; i < 62; ++i)
        EXPECT_EQ(static_cast<std::uint8_t>(file[i]), header[static_cast<std::size_t>(i)]) << "offset " << i;
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(file[830 + 4 * r + 2], 0);
        EXPECT_EQ(file[830 + 4 * r + 3], 0);
    }
    EXPECT_EQ(file.mid(894), QByteArray("\r\n\0\0", 4));
}

TEST_F(TrayIconPainterTest, BarMasksFollowTheHeights)
{
    QStringList expected{"8E 3F"};
    for (int r = 1; r <= 7; ++r)
        expected << "0C 3F";
    expected << "0C 7F";
    for (int r = 9; r <= 14; ++r)
        expected << "0F FF";
    expected << "1F FF";

    const QByteArray file = barIcon(16, 8, 0);
    QStringList rows;
    for (int r = 0; r < 16; ++r)
        rows << maskRow(file, r);
    EXPECT_EQ(rows, expected);

    const QByteArray hidden = barIcon(0, 0, 0);
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(maskRow(hidden, r), "FF FF") << "row " << r;
}

TEST_F(TrayIconPainterTest, HeightsBeyondTheRangeDrawLikeTheirLimits)
{
    const QByteArray full = barIcon(15, 15, 15);
    EXPECT_EQ(barIcon(16, 16, 16), full);
    EXPECT_EQ(barIcon(300, 16, 15), full);
    const QByteArray none = barIcon(0, 0, 0);
    EXPECT_EQ(barIcon(-1, -7, -32768), none);
}

TEST_F(TrayIconPainterTest, BarShowsItsColourUpToItsHeightWithShadowAndFoot)
{
    const QByteArray file = barIcon(5, 16, 16);
    for (int r = 0; r < 16; ++r) {
        const bool colour = r >= 1 && r <= 5;
        for (int x = 0; x <= 2; ++x) {
            EXPECT_EQ(transparent(file, r, x), r == 0 ? x == 0 : !colour) << r << "," << x;
            if (r >= 1) {
                EXPECT_EQ(pixel(file, r, x), Red) << r << "," << x; // hidden pixels keep their colour
            }
        }
        EXPECT_EQ(transparent(file, r, 3), r >= 5) << "shadow row " << r;
    }
    // The foot: x = 1 to 3 grey, x = 0 black and transparent.
    EXPECT_TRUE(transparent(file, 0, 0));
    EXPECT_EQ(pixel(file, 0, 0), 0);
    for (int x = 1; x <= 3; ++x) {
        EXPECT_FALSE(transparent(file, 0, x));
        EXPECT_EQ(pixel(file, 0, x), 0x808080);
    }
}

TEST_F(TrayIconPainterTest, FullBarsColourImage)
{
    const QByteArray file = barIcon(16, 16, 16);
    const std::int32_t G = 0x808080, K = 0;
    const std::array<std::int32_t, 16> bottom = {K, G, G, G, K, K, K, G, G, G, K, K, K, G, G, G};
    const std::array<std::int32_t, 16> middle = {Red,   Red, Red, G, K,    K,    Green, Green,
                                                 Green, G,   K,   K, Blue, Blue, Blue,  G};
    const std::array<std::int32_t, 16> top = {Red,   Red, Red, K, K,    K,    Green, Green,
                                              Green, K,   K,   K, Blue, Blue, Blue,  K};
    for (int r = 0; r < 16; ++r) {
        const auto &row = r == 0 ? bottom : r == 15 ? top : middle;
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(pixel(file, r, x), row[static_cast<std::size_t>(x)]) << r << "," << x;
            EXPECT_EQ(transparent(file, r, x), row[static_cast<std::size_t>(x)] == K) << r << "," << x;
        }
    }
}

TEST_F(TrayIconPainterTest, TheFileBecomesThePicture)
{
    barIcon(16, 8, 0);
    ASSERT_FALSE(picNotify1.Picture().isNull());
    const QImage image = picNotify1.Picture().pixmap(16, 16).toImage();
    ASSERT_EQ(image.size(), QSize(16, 16));
    // Image rows count from the top: file row r is image row 15 - r.
    EXPECT_EQ(image.pixelColor(1, 15 - 8), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(7, 15 - 8), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(7, 15 - 9).alpha(), 0);
    EXPECT_EQ(image.pixelColor(13, 15 - 1).alpha(), 0);
}

TEST_F(TrayIconPainterTest, FailuresReachTheCallerAndKeepThePicture)
{
    barIcon(16, 16, 16);
    const qint64 before = picNotify1.Picture().cacheKey();
    EXPECT_THROW(painter.MakeIcon(16777216, Green, Blue, 1, 1, 1, picNotify1), std::overflow_error);
    EXPECT_THROW(painter.MakeIcon(Red, -1, Blue, 1, 1, 1, picNotify1), std::overflow_error);
    EXPECT_THROW(painter.MakeNumberIcon("1", Red, Green, -5, picNotify1), std::overflow_error);
    EXPECT_EQ(picNotify1.Picture().cacheKey(), before);

    // Something that is not a file in the place of Temp.ico: a folder cannot be
    // written, and a pipe nobody reads would hold the program once it is full.
    const QString icon = winpath::toHost(TrayIconPainter::TempIconPath());
    for (const char *kind : {"folder", "pipe"}) {
        SCOPED_TRACE(kind);
        const qint64 shown = picNotify1.Picture().cacheKey();
        ASSERT_TRUE(QFile::remove(icon));
        ASSERT_TRUE(kind == std::string("folder") ? QDir().mkdir(icon) : ::mkfifo(QFile::encodeName(icon), 0600) == 0);
        EXPECT_THROW(painter.MakeIcon(Red, Green, Blue, 1, 1, 1, picNotify1), std::runtime_error);
        EXPECT_THROW(painter.MakeNumberIcon("1", Red, Green, Blue, picNotify1), std::runtime_error);
        EXPECT_EQ(picNotify1.Picture().cacheKey(), shown);
        // Once it is gone, the next paint makes the file again.
        ASSERT_TRUE(QDir().rmdir(icon) || QFile::remove(icon));
        EXPECT_EQ(barIcon(16, 8, 0).size(), 898);
    }

    // A program folder that does not exist.
    const qint64 shown = picNotify1.Picture().cacheKey();
    TrayIconPainter elsewhere;
    vb::App::setHostExecutable(testsupport::tempDir() + "/missing/Vantrel");
    EXPECT_THROW(elsewhere.MakeIcon(Red, Green, Blue, 1, 1, 1, picNotify1), std::runtime_error);
    EXPECT_EQ(picNotify1.Picture().cacheKey(), shown);
}

// Temp.ico is written at every paint, whatever happened to it in between:
// removed, moved away, or replaced by another file (which is written over
// from its start and not shortened).
TEST_F(TrayIconPainterTest, TempIconIsWrittenAgainAfterItWasRemovedMovedOrReplaced)
{
    const QByteArray bars = barIcon(16, 8, 0);
    const QByteArray other = barIcon(3, 4, 5);
    ASSERT_NE(bars, other);
    const QString icon = winpath::toHost(TrayIconPainter::TempIconPath());
    const QString moved = testsupport::tempDir() + "/moved.ico";
    const QByteArray longer(2000, 'x');

    struct Case {
        const char *name;
        std::function<void()> change;
        QByteArray expected;
    };
    const Case cases[] = {
        {"removed", [&] { ASSERT_TRUE(QFile::remove(icon)); }, bars},
        {"moved away", [&] { ASSERT_TRUE(QFile::rename(icon, moved)); }, bars},
        {"replaced",
         [&] {
             testsupport::writeFile(icon + ".new", longer);
             ASSERT_EQ(::rename(QFile::encodeName(icon + ".new"), QFile::encodeName(icon)), 0);
         },
         bars + longer.mid(898)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        barIcon(3, 4, 5);
        c.change();
        EXPECT_EQ(barIcon(16, 8, 0), c.expected);
        QFile::remove(icon);
        barIcon(3, 4, 5);
        EXPECT_EQ(iconFile(), other) << "the paint after it";
    }
    // The file that was moved away keeps what it held then.
    EXPECT_EQ(testsupport::readFile(moved), other);
}

// A link at Temp.ico's name, put there before the first paint or between two
// paints, is never written through: the paint puts a file of its own in the
// link's place, and what the link names keeps its bytes and its mode.
TEST_F(TrayIconPainterTest, ALinkAtTempIconIsReplacedAndWhatItNamesStaysAsItWas)
{
    using testsupport::PlantedLink;
    const QString icon = winpath::toHost(TrayIconPainter::TempIconPath());
    const QByteArray bars = barIcon(16, 8, 0);
    struct Case {
        const char *name;
        bool paintedBefore;
        PlantedLink::Target target;
    };
    const Case cases[] = {
        {"before the first paint", false, PlantedLink::ToOwnFile},
        {"before the first paint, naming nothing", false, PlantedLink::Dangling},
        {"between two paints", true, PlantedLink::ToOwnFile},
        {"between two paints, naming nothing", true, PlantedLink::Dangling},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TrayIconPainter fresh;
        QFile::remove(icon);
        if (c.paintedBefore)
            fresh.MakeIcon(Red, Green, Blue, 3, 4, 5, picNotify1);
        QFile::remove(icon);
        const PlantedLink link(icon, c.target);
        ASSERT_TRUE(link.planted());

        fresh.MakeIcon(Red, Green, Blue, 16, 8, 0, picNotify1);
        EXPECT_TRUE(link.untouched());
        EXPECT_TRUE(link.replacedByAFile());
        EXPECT_EQ(iconFile(), bars);
        EXPECT_EQ(testsupport::modeOf(icon), 0600u);
    }
}

// Temp.ico is the program's own, as every file beside the program is.
// Made anew, or left by an earlier version readable by all, the icon file is
// its owner's alone.
TEST_F(TrayIconPainterTest, TempIconIsReadableAndWritableByItsOwnerOnly)
{
    const testsupport::UmaskScope open(0);
    const QString host = winpath::toHost(TrayIconPainter::TempIconPath());
    for (const bool leftBefore : {false, true}) {
        SCOPED_TRACE(leftBefore ? "left before" : "made anew");
        TrayIconPainter fresh;
        QFile::remove(host);
        if (leftBefore) {
            testsupport::writeFile(host, "old icon");
            QFile::setPermissions(host, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ReadOther);
        }
        fresh.MakeIcon(Red, Green, Blue, 16, 8, 0, picNotify1);
        EXPECT_EQ(testsupport::modeOf(host), 0600u);
    }
}

TEST_F(TrayIconPainterTest, NumberIconMaskMarksTheBackground)
{
    const QByteArray file = numberIcon("7", Red, Green, Blue);
    ASSERT_EQ(file.size(), 898);
    EXPECT_EQ(painter.BackColor(), 0);
    int coloured = 0, grey = 0;
    for (int r = 0; r < 16; ++r) {
        for (int x = 0; x < 16; ++x) {
            const std::int32_t c = pixel(file, r, x);
            EXPECT_EQ(transparent(file, r, x), c == 0) << r << "," << x;
            coloured += c == Red;
            grey += c == 0x808080;
            if (x >= 7) { // the second and third positions stay background
                EXPECT_TRUE(transparent(file, r, x)) << r << "," << x;
            }
        }
    }
    EXPECT_GT(coloured, 0);
    EXPECT_GT(grey, 0);
    EXPECT_EQ(file.mid(894), QByteArray("\r\n\0\0", 4));
}

TEST_F(TrayIconPainterTest, NumberIconDrawsOnlyThreeCharacters)
{
    const QByteArray three = numberIcon("888", Red, Green, Blue);
    EXPECT_EQ(numberIcon("8888", Red, Green, Blue), three);
    EXPECT_NE(numberIcon("88", Red, Green, Blue), three);
    // Each position in its own colour.
    int colours[3] = {0, 0, 0};
    for (int r = 0; r < 16; ++r) {
        for (int x = 0; x < 16; ++x) {
            const std::int32_t c = pixel(three, r, x);
            colours[0] += c == Red;
            colours[1] += c == Green;
            colours[2] += c == Blue;
        }
    }
    EXPECT_GT(colours[0], 0);
    EXPECT_GT(colours[1], 0);
    EXPECT_GT(colours[2], 0);
}

TEST_F(TrayIconPainterTest, BlackCharactersMoveTheBackgroundToARandomColourThatStays)
{
    // 0.5 gives 8388608, which the second character uses: drawn again, 0.25 gives 4194304.
    randoms = {0.5, 0.25, 0.9};
    const QByteArray file = numberIcon("1", 0, 8388608, 0);
    EXPECT_EQ(painter.BackColor(), 4194304);
    EXPECT_EQ(randoms.size(), 1u);
    EXPECT_EQ(pixel(file, 15, 15), 4194304);
    EXPECT_TRUE(transparent(file, 15, 15));

    numberIcon("1", Red, Red, Red);
    EXPECT_EQ(painter.BackColor(), 4194304);
    EXPECT_EQ(randoms.size(), 1u);
}

} // namespace

namespace {

// The number icon's picture as text drawing makes it: the shadow in grey one
// pixel down and right, then the character in its colour.
QImage drawnDirectly(const QString &text, const std::array<std::int32_t, 3> &colors, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QFont font(QStringLiteral("MS Serif"));
    font.setStyleHint(QFont::Serif, QFont::NoAntialias);
    font.setPixelSize(8);
    QPainter painter(&image);
    painter.setFont(font);
    const auto draw = [&](const QString &character, QColor color, int x, int y) {
        painter.setPen(color);
        painter.drawText(QRect(x, y, size.width(), size.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, character);
    };
    const auto qcolor = [](std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
    for (int i = 0; i < 3 && i < text.size(); ++i) {
        draw(text.mid(i, 1), QColor(128, 128, 128), 5 * i + 1, 4);
        draw(text.mid(i, 1), qcolor(colors[std::size_t(i)]), 5 * i, 3);
    }
    return image;
}

TEST_F(TrayIconPainterTest, NumberIconPicturesMatchTheTextAsDrawn)
{
    const std::array<std::int32_t, 3> colors = {Red, Green, Blue};
    // Every character twice, at different places and after others, so that
    // a character drawn again looks as it did the first time.
    for (const QString text : {"012", "345", "678", "9 0", "999", " 7", "120", "0"}) {
        painter.MakeNumberIcon(text, colors[0], colors[1], colors[2], picNotify2);
        EXPECT_EQ(painter.Picture2(), drawnDirectly(text, colors, painter.Picture2().size())) << text.toStdString();
    }
}

} // namespace
