#include "monitor/windows/main/TextLabel.h"

#include "monitor/windows/main/FrameBox.h"

#include <QApplication>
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

std::optional<TextLabel::Beneath> TextLabel::plainBeneath() const
{
    auto *frame = dynamic_cast<FrameBox *>(parentWidget());
    if (!frame || autoFillBackground() || !styleSheet().isEmpty() || !qApp->styleSheet().isEmpty())
        return std::nullopt;
    // No other child of the frame beneath the label.
    const QRect area = geometry();
    for (const QObject *object : frame->children()) {
        if (object == this)
            break;
        const auto *sibling = qobject_cast<const QWidget *>(object);
        if (sibling && !sibling->isWindow() && sibling->isVisible() && sibling->geometry().intersects(area))
            return std::nullopt;
    }
    // Beneath the frame, up to the window, containers that paint nothing;
    // the window paints its background colour.
    const QWidget *window = frame->window();
    for (const QWidget *w = frame; w != window; w = w->parentWidget()) {
        const bool container = w == frame || w->metaObject() == &QWidget::staticMetaObject;
        if (!container || w->autoFillBackground() || !w->styleSheet().isEmpty())
            return std::nullopt;
    }
    if (window->autoFillBackground() || !window->styleSheet().isEmpty() ||
        window->testAttribute(Qt::WA_TranslucentBackground) || window->testAttribute(Qt::WA_NoSystemBackground) ||
        window->testAttribute(Qt::WA_OpaquePaintEvent))
        return std::nullopt;
    const QBrush &background = window->palette().brush(QPalette::Window);
    if (background.style() != Qt::SolidPattern || !background.isOpaque())
        return std::nullopt;
    const std::optional<QColor> inside = frame->plainInsideOver(area);
    if (!inside)
        return std::nullopt;
    return Beneath{background.color(), *inside};
}

void TextLabel::paintEvent(QPaintEvent *event)
{
    const std::optional<Beneath> beneath = plainBeneath();
    if (testAttribute(Qt::WA_OpaquePaintEvent)) {
        if (!beneath) {
            // What lies beneath changed: the label's area is painted again
            // from the frame up, the siblings beneath it and the label over
            // them. (An update of the frame would leave out the parts that
            // its opaque children cover, such as a sibling label beneath.)
            setAttribute(Qt::WA_OpaquePaintEvent, false);
            update();
            return;
        }
        QPainter painter(this);
        painter.fillRect(rect(), beneath->window);
        if (beneath->frame.alpha() != 0)
            painter.fillRect(rect(), beneath->frame);
    } else if (beneath) {
        // The frame has just painted beneath this paint; from the next on, the label does.
        setAttribute(Qt::WA_OpaquePaintEvent, true);
    }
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
