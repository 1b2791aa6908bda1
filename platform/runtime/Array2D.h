#pragma once

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace vb {

// A two-dimensional array indexed (row, column) from 0, as the runtime's
// ReDim makes one. Reading or writing outside the bounds throws
// std::out_of_range ("subscript out of range").
template <typename T> class Array2D final {
public:
    Array2D() = default;
    Array2D(int rows, int columns) { redim(rows, columns, false); }

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    int lastRow() const { return rows_ - 1; }
    int lastColumn() const { return columns_ - 1; }

    // Re-dimensions to rows x columns; with preserve the cells that exist in
    // both shapes keep their values, new cells are T{} (0).
    void redim(int rows, int columns, bool preserve)
    {
        if (rows < 0 || columns < 0)
            throw std::out_of_range("negative table size");
        std::vector<T> cells(static_cast<std::size_t>(rows) * columns, T{});
        if (preserve) {
            for (int r = 0; r < std::min(rows, rows_); ++r)
                for (int c = 0; c < std::min(columns, columns_); ++c)
                    cells[static_cast<std::size_t>(r) * columns + c] =
                        cells_[static_cast<std::size_t>(r) * columns_ + c];
        }
        cells_.swap(cells);
        rows_ = rows;
        columns_ = columns;
    }

    T &at(int row, int column)
    {
        check(row, column);
        return cells_[static_cast<std::size_t>(row) * columns_ + column];
    }
    const T &at(int row, int column) const
    {
        check(row, column);
        return cells_[static_cast<std::size_t>(row) * columns_ + column];
    }

private:
    void check(int row, int column) const
    {
        if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
            throw std::out_of_range("subscript out of range");
    }

    int rows_ = 0;
    int columns_ = 0;
    std::vector<T> cells_;
};

} // namespace vb
