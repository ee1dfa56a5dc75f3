#pragma once
// What changed on a raster image: for every row, the span from the first to the last pixel whose
// value a drawing changed, and the box of them all. The canvas records it as it paints (a pixel
// painted with the value it had is no change), so whoever shows the image sends exactly these
// pixels and needs no comparison with what it shows. Knows nothing of any window system.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <vector>

#include "raster/geometry.h"

namespace konsivo {

// Half-open: left <= x < right; empty when right <= left.
struct Span {
    int left = INT_MAX;
    int right = INT_MIN;
    bool isEmpty() const { return right <= left; }
    friend bool operator==(const Span&, const Span&) = default;
};

class ChangedRows {
public:
    ChangedRows() = default;
    explicit ChangedRows(int height)
        : rows_(std::size_t(std::max(height, 0)))
    {}

    int height() const { return int(rows_.size()); }
    bool isEmpty() const { return bounds_.isEmpty(); }
    // The box of every changed pixel; empty when none changed.
    const Rect& bounds() const { return bounds_; }
    // The changed span of row y (empty when none changed there, or y is off the image).
    Span row(int y) const { return y >= 0 && y < height() ? rows_[std::size_t(y)] : Span{}; }

    // Marks [left, right) of row y; the caller keeps them on the image.
    void add(int y, int left, int right)
    {
        if (right <= left)
            return;
        Span& s = rows_[std::size_t(y)];
        s.left = std::min(s.left, left);
        s.right = std::max(s.right, right);
        grow(Rect{left, y, right, y + 1});
    }
    // Marks every pixel of the box, which lies on the image.
    void add(const Rect& box)
    {
        if (box.isEmpty())
            return;
        for (int y = box.top; y < box.bottom; ++y) {
            Span& s = rows_[std::size_t(y)];
            s.left = std::min(s.left, box.left);
            s.right = std::max(s.right, box.right);
        }
        grow(box);
    }
    // Marks what other marks; both describe images of the same height.
    void add(const ChangedRows& other)
    {
        const Rect& b = other.bounds_;
        if (b.isEmpty())
            return;
        for (int y = b.top; y < b.bottom; ++y) {
            const Span o = other.rows_[std::size_t(y)];
            Span& s = rows_[std::size_t(y)];
            s.left = std::min(s.left, o.left);
            s.right = std::max(s.right, o.right);
        }
        grow(b);
    }
    // Nothing changed; only the rows that were marked are touched.
    void clear()
    {
        for (int y = bounds_.top; y < bounds_.bottom; ++y)
            rows_[std::size_t(y)] = Span{};
        bounds_ = Rect{};
    }

private:
    friend class Canvas;

    // The canvas's lines mark their rows' spans themselves and grow the box once for a line.
    void grow(const Rect& box)
    {
        if (box.isEmpty())
            return;
        if (bounds_.isEmpty()) {
            bounds_ = box;
            return;
        }
        bounds_.left = std::min(bounds_.left, box.left);
        bounds_.top = std::min(bounds_.top, box.top);
        bounds_.right = std::max(bounds_.right, box.right);
        bounds_.bottom = std::max(bounds_.bottom, box.bottom);
    }

    std::vector<Span> rows_;
    Rect bounds_;
};

}  // namespace konsivo
