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
    for (const GraphLine *line : lines_) {
        painter.setPen(QPen(gdi::toQColor(line->BorderColor), 0));
        painter.drawLine(toPixels(line->X1), toPixels(line->Y1), toPixels(line->X2), toPixels(line->Y2));
    }
}
