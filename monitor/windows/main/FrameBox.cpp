#include "monitor/windows/main/FrameBox.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

namespace {
// Kept clear of the border: the style stretches its frame picture smoothly,
// so the pixels next to the border may mix with it.
constexpr int BorderRoom = 8;
} // namespace

void FrameBox::learnInside()
{
    learnt_ = true;
    learntTitle_ = title();
    inside_ = QRect();
    if (isCheckable() || isFlat() || width() <= 2 * BorderRoom || height() <= 2 * BorderRoom)
        return;
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    QImage drawn(size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
    }
    const QRect caption = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    const int top = std::max(caption.bottom() + 1, 0) + BorderRoom;
    const QRect candidate = QRect(BorderRoom, top, width() - 2 * BorderRoom, height() - BorderRoom - top);
    if (candidate.isEmpty())
        return;
    const QRgb colour = drawn.pixel(candidate.topLeft());
    for (int y = candidate.top(); y <= candidate.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
        for (int x = candidate.left(); x <= candidate.right(); ++x)
            if (line[x] != colour)
                return; // not one colour: the style paints all of it
    }
    // Out to the last rows and columns that are still that colour: the
    // labels along the top of a frame sit close to its border.
    const auto plain = [&](int left, int top, int right, int bottom) {
        if (left < 0 || top < 0 || right >= drawn.width() || bottom >= drawn.height())
            return false;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (drawn.pixel(x, y) != colour)
                    return false;
        return true;
    };
    QRect grown = candidate;
    while (plain(grown.left(), grown.top() - 1, grown.right(), grown.top() - 1))
        grown.setTop(grown.top() - 1);
    while (plain(grown.left(), grown.bottom() + 1, grown.right(), grown.bottom() + 1))
        grown.setBottom(grown.bottom() + 1);
    while (plain(grown.left() - 1, grown.top(), grown.left() - 1, grown.bottom()))
        grown.setLeft(grown.left() - 1);
    while (plain(grown.right() + 1, grown.top(), grown.right() + 1, grown.bottom()))
        grown.setRight(grown.right() + 1);
    inside_ = grown;
    insideColor_ = colour;
}

std::optional<QColor> FrameBox::plainInsideOver(const QRect &area)
{
    if (!learnt_ || learntTitle_ != title())
        learnInside();
    if (inside_.isEmpty() || !inside_.contains(area))
        return std::nullopt;
    return QColor::fromRgba(qUnpremultiply(insideColor_));
}

void FrameBox::paintEvent(QPaintEvent *event)
{
    if (!learnt_ || learntTitle_ != title())
        learnInside();
    const QRegion inside = event->region().intersected(inside_);
    const QRegion rest = event->region().subtracted(inside_);
    if (!inside.isEmpty() && qAlpha(insideColor_) != 0) {
        QPainter painter(this);
        const QColor colour = *plainInsideOver(inside_);
        for (const QRect &area : inside)
            painter.fillRect(area, colour);
    }
    if (rest.isEmpty())
        return;
    // What QGroupBox paints, limited to the border and caption.
    QStylePainter painter(this);
    painter.setClipRegion(rest);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // A repaint of the labels along the border leaves the caption as it is:
    // laying its text out again only to clip it away is most of the cost.
    const QRect caption = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    if (!rest.intersects(caption))
        option.subControls &= ~QStyle::SC_GroupBoxLabel;
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

void FrameBox::changeEvent(QEvent *event)
{
    learnt_ = false;
    QGroupBox::changeEvent(event);
}

void FrameBox::resizeEvent(QResizeEvent *event)
{
    learnt_ = false;
    QGroupBox::resizeEvent(event);
}
