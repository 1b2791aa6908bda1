#pragma once

#include "monitor/controls/graph/Graph.h"
#include "monitor/controls/graph/GraphPicture.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace graphtest {

inline int rnd(double v) { return static_cast<int>(std::nearbyint(v)); }
inline int toPx(double twips) { return rnd(twips / 15); }

// A graph loaded from a property bag, shown at a given size in pixels.
class GraphFixture : public ::testing::Test {
protected:
    void makeGraph(const vb::PropertyBag &bag = {}, int widthPx = 600, int heightPx = 300)
    {
        graph = std::make_unique<Graph>();
        graph->ReadProperties(bag);
        graph->resize(widthPx, heightPx);
        graph->show();
        QApplication::processEvents();
    }

    GraphPicture *page(int index) const
    {
        return graph->findChild<GraphPicture *>(QStringLiteral("Picture2(%1)").arg(index));
    }
    GraphPicture *picture(const QString &name) const { return graph->findChild<GraphPicture *>(name); }
    QLabel *label(const QString &name) const { return graph->findChild<QLabel *>(name); }

    // Adds n samples, each series getting the value f(sample number from 0, series).
    template <typename F> void addSamples(int n, F f, int first = 0)
    {
        for (int k = first; k < first + n; ++k) {
            std::vector<std::int32_t> values;
            for (int i = 0; i < graph->data().Cursors; ++i)
                values.push_back(f(k, i));
            ASSERT_EQ(graph->Add(values), 0);
        }
    }
    void addConstant(int n, std::int32_t value)
    {
        addSamples(n, [value](int, int) { return value; });
    }

    // Number of pixels of a page's drawing that something was drawn on.
    int drawnPixels(int index) const
    {
        const QImage &img = page(index)->drawing();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += qAlpha(img.pixel(x, y)) != 0;
        return n;
    }

    std::unique_ptr<Graph> graph;
};

} // namespace graphtest
