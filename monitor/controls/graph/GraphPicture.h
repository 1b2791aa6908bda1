#pragma once

#include "monitor/controls/graph/GraphLine.h"
#include "platform/gdi/PixmapSurface.h"

#include <vector>

// A picture box of the graph: a drawing surface that also paints the line
// controls placed on it. Its position and size are read and set in twips of
// its container and snap to whole pixels. With a border the box's outer size
// includes one pixel on each side, which its container paints; the widget
// itself is the box's inner area, where its children lie.
class GraphPicture final : public PixmapSurface {
    Q_OBJECT
public:
    explicit GraphPicture(QWidget *parent = nullptr);

    void addLine(const GraphLine *line) { lines_.push_back(line); }

    void setBorder(int pixels);
    int border() const { return border_; }

    double Left() const;
    double Top() const;
    double Width() const;
    double Height() const;
    void setLeft(double twips);
    void setTop(double twips);
    void setWidth(double twips);
    void setHeight(double twips);
    void Move(double left, double top, double width, double height);

protected:
    void paintBeneathDrawing(QPainter &painter) override;

private:
    std::vector<const GraphLine *> lines_;
    int border_ = 0;
};
