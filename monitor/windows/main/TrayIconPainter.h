#pragma once

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class PictureBox;

// Paints the notification-area icons as 16 x 16, 24-bit icon files, writes
// each to Temp.ico in the program folder (the file stays open from paint to
// paint) and gives the same picture, built in memory, to a picture box. It owns the main window's drawing surface
// Picture2 (whose background colour lasts from call to call).
//
// Failures are thrown to the caller: std::overflow_error for a colour outside
// 0 to 16777215, std::runtime_error for a file that cannot be written or a
// picture that cannot be loaded (the picture box keeps its picture then).
class TrayIconPainter final {
public:
    // A uniform number from 0 (inclusive) to 1 (exclusive).
    using RandomSource = std::function<double()>;

    static constexpr int IconFileSize = 898;

    explicit TrayIconPainter(RandomSource random = {});
    ~TrayIconPainter();
    TrayIconPainter(const TrayIconPainter &) = delete;
    TrayIconPainter &operator=(const TrayIconPainter &) = delete;

    // Three bars (download, upload, ping) of heights 0 to 16.
    void MakeIcon(std::int32_t Color1, std::int32_t Color2, std::int32_t Color3, std::int16_t hVal1, std::int16_t hVal2,
                  std::int16_t hVal3, PictureBox &picNotify1);
    // The first three characters of vText, in Color1, Color2 and Color3.
    void MakeNumberIcon(const QString &vText, std::int32_t Color1, std::int32_t Color2, std::int32_t Color3,
                        PictureBox &NewPicBox);

    // The background colour of the drawing surface.
    std::int32_t BackColor() const { return m_backColor; }
    // The surface itself (20 x 20 pixels; the icon uses the top-left 16 x 16).
    const QImage &Picture2() const { return m_picture2; }

    // "Temp.ico" in the program folder, in the Windows form.
    static QString TempIconPath();

private:
    void clearPicture2();
    // The pixels of one character, drawn at the origin.
    struct Glyph {
        bool exact = true;
        std::vector<QPoint> pixels;
    };
    const Glyph &glyph(QChar character);
    void drawCharacter(QChar character, std::int32_t color, int x, int y);
    void writeAndLoad(const QByteArray &file, PictureBox &target);
    void writeTempIcon(const QByteArray &file);
    bool tempIconStillThere() const;
    void closeTempIcon();

    // The file each picture box was last given.
    struct Shown {
        QPointer<PictureBox> box;
        QByteArray file;
    };

    RandomSource m_random;
    QImage m_picture2;
    QFont m_font;
    std::int32_t m_backColor = 0;
    std::vector<Shown> m_shown;
    std::map<char16_t, Glyph> m_glyphs;
    // Temp.ico, open between paints: its place on this system, and the
    // device and inode of the file the descriptor was opened on.
    QByteArray m_tempIconHost;
    int m_tempIconFd = -1;
    std::uint64_t m_tempIconDevice = 0;
    std::uint64_t m_tempIconInode = 0;
};
