#include "monitor/controls/graph/GraphPicture.h"

#include "monitor/controls/graph/GraphMath.h"

#include <QPainter>

#include <algorithm>

using graphmath::toPixels;
using graphmath::toTwips;

GraphPicture::GraphPicture(QWidget *parent) : PixmapSurface(parent) {}

void GraphPicture::setBorder(int pixels)
{
    const QRect outer = geometry().adjusted(-border_, -border_, border_, border_);
    border_ = pixels;
    setGeometry(outer.adjusted(border_, border_, -border_, -border_));
}

double GraphPicture::Left() const { return toTwips(x() - border_); }
double GraphPicture::Top() const { return toTwips(y() - border_); }
double GraphPicture::Width() const { return toTwips(width() + 2 * border_); }
double GraphPicture::Height() const { return toTwips(height() + 2 * border_); }

void GraphPicture::setLeft(double twips) { move(toPixels(twips) + border_, y()); }
void GraphPicture::setTop(double twips) { move(x(), toPixels(twips) + border_); }
void GraphPicture::setWidth(double twips) { resize(std::max(0, toPixels(twips) - 2 * border_), height()); }
void GraphPicture::setHeight(double twips) { resize(width(), std::max(0, toPixels(twips) - 2 * border_)); }

void GraphPicture::Move(double left, double top, double width, double height)
{
    setGeometry(toPixels(left) + border_, toPixels(top) + border_, std::max(0, toPixels(width) - 2 * border_),
                std::max(0, toPixels(height) - 2 * border_));
}

void GraphPicture::paintBeneathDrawing(QPainter &painter)
{
    // A one-pixel line across or down is the rectangle between its ends,
    // both included, as the painter's hairline draws it; filling that is
    // several times cheaper than rasterising the line. The graph's grid is
    // made of such lines and is painted under every repaint of the graph.
    const bool devicePixels = painter.device()->devicePixelRatio() == 1 && painter.worldTransform().isIdentity() &&
                              !painter.testRenderHint(QPainter::Antialiasing);
    for (const GraphLine *line : lines_) {
        const QColor colour = gdi::toQColor(line->BorderColor);
        const QPoint from(toPixels(line->X1), toPixels(line->Y1));
        const QPoint to(toPixels(line->X2), toPixels(line->Y2));
        if (devicePixels && (from.x() == to.x() || from.y() == to.y())) {
            painter.fillRect(QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                                   QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y()))),
                             colour);
            continue;
        }
        painter.setPen(QPen(colour, 0));
        painter.drawLine(from, to);
    }
}
