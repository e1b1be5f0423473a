// The queue of changed screen rectangles that waits for the drawing thread,
// with its merge rules: a new rectangle joins a queued one when their union
// costs at most a quarter more than the two areas together, or when they
// overlap; before each paint the queue is coalesced by the same cost rule.
// Not locked: GfGraphic guards it with its data mutex.
#pragma once

#include "graphics/GfRect.h"

#include <cstddef>
#include <deque>

class GfInvalidList {
public:
    // Merges r into the queue or appends it (r is already clipped).
    void add(const GfRect& r);
    // Replaces the first rectangle from index `from` whose union with r is at
    // most 1.25 times their areas by that union; false when none qualifies.
    bool mergeIfCheaper(const GfRect& r, std::size_t from);
    // Replaces the first rectangle from `from` that overlaps r by the union.
    bool mergeIfOverlapping(const GfRect& r, std::size_t from);
    // Folds queued rectangles into later ones while the cost rule allows.
    void coalesce();
    // Coalesces, then moves the front rectangle into out; false when empty.
    bool pop(GfRect& out);

    void clear() { m_rects.clear(); }
    void push(const GfRect& r) { m_rects.push_back(r); }
    std::size_t size() const { return m_rects.size(); }
    const std::deque<GfRect>& rects() const { return m_rects; }

private:
    std::deque<GfRect> m_rects;
};
