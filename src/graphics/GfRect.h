// A screen rectangle with inclusive corners: {0, 0, 9, 9} covers 10 x 10
// pixels. A rectangle whose right is left of its left (or bottom above its
// top) is empty; {0, 0, -1, -1} is the usual empty one.
#pragma once

#include <algorithm>
#include <cstdint>

struct GfRect {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    bool isEmpty() const { return right < left || bottom < top; }
    int width() const { return right + 1 - left; }
    int height() const { return bottom + 1 - top; }
    // Pixels covered; 0 for an empty rectangle.
    int64_t area() const { return isEmpty() ? 0 : static_cast<int64_t>(width()) * height(); }

    // The smallest rectangle holding both; an empty side gives the other.
    GfRect united(const GfRect& other) const
    {
        if (isEmpty())
            return other;
        if (other.isEmpty())
            return *this;
        return { std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom) };
    }
    // The common part; may be empty.
    GfRect intersected(const GfRect& other) const
    {
        return { std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom) };
    }
    bool intersects(const GfRect& other) const { return !intersected(other).isEmpty(); }

    bool operator==(const GfRect&) const = default;
};
