// Smoothing of a pressed touch over a sliding window of depth samples: each
// report is the average of the window without its sample farthest from the
// last report, so a single spike of a resistive screen never reaches the page.
// Nothing is reported until the window is full after a press.
#pragma once

#include "event/EventPoint.h"

#include <optional>
#include <vector>

class TouchFilter {
public:
    // depth 2 or more.
    explicit TouchFilter(int depth);

    int depth() const { return static_cast<int>(m_ring.size()); }
    // A pressed sample; the filtered point once the window is full.
    std::optional<EventPoint> add(const EventPoint& sample);
    // The touch ended: the next press starts an empty window.
    void release();

private:
    std::vector<EventPoint> m_ring;
    size_t m_index = 0;
    size_t m_count = 0;
    EventPoint m_last;
};
