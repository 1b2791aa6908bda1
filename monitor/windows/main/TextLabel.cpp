#include "monitor/windows/main/TextLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOption>
#include <QTextDocument>

bool TextLabel::plainLine() const
{
    const Qt::Alignment align = alignment();
    const bool leftCentred =
        (align & Qt::AlignHorizontal_Mask) == Qt::AlignLeft && (align & Qt::AlignVertical_Mask) == Qt::AlignVCenter;
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
    return leftCentred && plain && !wordWrap() && margin() == 0 && indent() <= 0 && frameShape() == QFrame::NoFrame &&
           pixmap().isNull() && !buddy() && layoutDirection() == Qt::LeftToRight &&
           textInteractionFlags() == Qt::LinksAccessibleByMouse && !text().contains('\n') &&
           !text().contains(QChar::LineSeparator) && !text().isRightToLeft();
}

void TextLabel::paintEvent(QPaintEvent *event)
{
    if (!plainLine()) {
        QLabel::paintEvent(event);
        return;
    }
    if (text().isEmpty())
        return;
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    // Placed as the general paint places a single line: centred on its
    // height (ascent and descent), its baseline an ascent below, and clipped
    // to the label.
    const QRectF area = contentsRect();
    const QFontMetricsF metrics(font());
    const qreal top = area.top() + (area.height() - (metrics.ascent() + metrics.descent())) / 2;
    painter.setClipRect(contentsRect(), Qt::IntersectClip);
    painter.drawText(QPointF(area.left(), top + metrics.ascent()), text());
}
