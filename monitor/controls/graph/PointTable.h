#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

// One point of a series: X in pixels from the left edge of the point's page,
// Y the sample value itself.
struct GraphPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

// The ring of points, indexed (series, slot) from 0. Access outside the bounds
// throws std::out_of_range ("subscript out of range").
class PointTable final {
public:
    int series() const { return series_; }
    int slots() const { return slots_; }

    // New shape, every point (0, 0).
    void redim(int series, int slots)
    {
        check(series, slots);
        cells_.assign(static_cast<std::size_t>(series) * slots, GraphPoint{});
        series_ = series;
        slots_ = slots;
    }

    // New number of slots; the points of the slots that remain are kept.
    void redimPreserve(int slots)
    {
        check(series_, slots);
        std::vector<GraphPoint> cells(static_cast<std::size_t>(series_) * slots);
        for (int i = 0; i < series_; ++i)
            for (int j = 0; j < std::min(slots, slots_); ++j)
                cells[static_cast<std::size_t>(i) * slots + j] = cells_[static_cast<std::size_t>(i) * slots_ + j];
        cells_.swap(cells);
        slots_ = slots;
    }

    GraphPoint &at(int i, int j)
    {
        index(i, j);
        return cells_[static_cast<std::size_t>(i) * slots_ + j];
    }
    const GraphPoint &at(int i, int j) const
    {
        index(i, j);
        return cells_[static_cast<std::size_t>(i) * slots_ + j];
    }

private:
    static void check(int series, int slots)
    {
        if (series < 0 || slots < 0)
            throw std::out_of_range("subscript out of range");
    }
    void index(int i, int j) const
    {
        if (i < 0 || i >= series_ || j < 0 || j >= slots_)
            throw std::out_of_range("subscript out of range");
    }

    int series_ = 0;
    int slots_ = 0;
    std::vector<GraphPoint> cells_;
};
