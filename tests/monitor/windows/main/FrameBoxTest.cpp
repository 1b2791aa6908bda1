/*
 * Checks that FrameBox paints pixel for pixel like a QGroupBox with the same caption and size,
 * both for whole renders and for renders clipped to part of the widget. rendered places each box
 * in a parent window at a 10-pixel offset and paints it onto an image prefilled with the window
 * colour, so pixels a box leaves alone compare equal.
 */
#include "monitor/windows/main/FrameBox.h"

#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A frame rendered over the window's background, limited to a region as a
// repaint of part of it would be.
template <typename Box> QImage rendered(const QString &title, QSize size, const QRegion &region)
{
    QWidget window;
    // 20 pixels larger than the box, so the 10-pixel offset leaves a margin on every side.
    window.resize(size + QSize(20, 20));
    Box box(title, &window);
    box.setGeometry(QRect(QPoint(10, 10), size));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(window.palette().color(QPalette::Window));
    // The region clips painting; pixels outside it keep the prefilled colour in both images, so a
    // box that painted outside its region would differ.
    box.render(&image, QPoint(), region, QWidget::DrawWindowBackground);
    return image;
}

TEST(FrameBox, LooksLikeAGroupBoxWhateverPartIsRepainted)
{
    struct Case {
        const char *what;
        QString title;
        QSize size;
        QRegion region;
    };
    const QSize size(190, 150);
    // Regions cover the whole box, the inside alone, a band across the border, the caption corner,
    // two separate rectangles, a box with no caption, and a 14x14 box with no room for an inside.
    const Case cases[] = {
        {"whole", "Download", size, QRegion(0, 0, 190, 150)},
        {"inside only", "Download", size, QRegion(40, 50, 60, 20)},
        {"across the border", "Upload", size, QRegion(0, 60, 100, 30)},
        {"caption and inside", "Info", size, QRegion(0, 0, 120, 80)},
        {"several pieces", "Ping", size, QRegion(30, 40, 20, 70) + QRegion(100, 90, 80, 55)},
        {"no caption", QString(), size, QRegion(0, 0, 190, 150)},
        {"too small for an inside", "Limits", QSize(14, 14), QRegion(0, 0, 14, 14)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rendered<FrameBox>(c.title, c.size, c.region), rendered<QGroupBox>(c.title, c.size, c.region))
            << c.what;
}

TEST(FrameBox, FollowsANewCaptionAndSize)
{
    QWidget window;
    window.resize(300, 300);
    FrameBox box("Download", &window);
    box.setGeometry(10, 10, 190, 150);
    QImage first(box.size(), QImage::Format_ARGB32_Premultiplied);
    // This first render uses the old caption and size, so the later comparison shows nothing from
    // the first layout lingers after the change.
    box.render(&first);
    box.setTitle(QString());
    box.resize(220, 120);
    QGroupBox plain(QString(), &window);
    plain.setGeometry(10, 10, 220, 120);
    QImage mine(box.size(), QImage::Format_ARGB32_Premultiplied);
    QImage theirs(plain.size(), QImage::Format_ARGB32_Premultiplied);
    // Both images start white, so any pixel that neither box paints compares equal.
    mine.fill(Qt::white);
    theirs.fill(Qt::white);
    box.render(&mine, QPoint(), QRegion(0, 0, 220, 120), QWidget::DrawWindowBackground);
    plain.render(&theirs, QPoint(), QRegion(0, 0, 220, 120), QWidget::DrawWindowBackground);
    EXPECT_EQ(mine, theirs);
}

} // namespace
