#include "input/TouchFilter.h"

#include <cstdlib>

TouchFilter::TouchFilter(int depth)
    : m_ring(static_cast<size_t>(depth < 2 ? 2 : depth))
{
}

void TouchFilter::release()
{
    m_index = 0;
    m_count = 0;
}

std::optional<EventPoint> TouchFilter::add(const EventPoint& sample)
{
    const size_t depth = m_ring.size();
    m_ring[m_index] = sample;
    ++m_count;
    std::optional<EventPoint> out;
    if (m_count >= depth) {
        size_t farthest = 0;
        long largest = -1;
        for (size_t i = 0; i < depth; ++i) {
            long distance = std::labs(long(m_ring[i].x) - m_last.x) + std::labs(long(m_ring[i].y) - m_last.y);
            if (distance > largest) {
                largest = distance;
                farthest = i;
            }
        }
        long long sx = 0, sy = 0;
        bool first = true;
        EventPoint average;
        for (size_t i = 0; i < depth; ++i) {
            if (i == farthest)
                continue;
            if (first)
                average.z = m_ring[i].z;
            first = false;
            sx += m_ring[i].x;
            sy += m_ring[i].y;
        }
        average.x = static_cast<int32_t>(sx / static_cast<long long>(depth - 1));
        average.y = static_cast<int32_t>(sy / static_cast<long long>(depth - 1));
        m_last = average;
        out = average;
    }
    m_index = (m_index + 1) % depth;
    return out;
}
