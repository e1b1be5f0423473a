/*
 * Trades a little overdraw for fewer paints: add tries the cheap merge first, then the overlap
 * merge, and appends only when both fail. Since a merge can make a rectangle fit others, pop folds
 * the queue again before it hands out the front.
 */
#include "graphics/GfInvalidList.h"

void GfInvalidList::add(const GfRect& r)
{
    if (!mergeIfCheaper(r, 0) && !mergeIfOverlapping(r, 0))
        m_rects.push_back(r);
}

bool GfInvalidList::mergeIfCheaper(const GfRect& r, std::size_t from)
{
    for (std::size_t i = from; i < m_rects.size(); ++i) {
        GfRect& q = m_rects[i];
        const GfRect u = r.united(q);
        const int64_t sum = r.area() + q.area();
        // Two 10 × 10 rectangles side by side with a gap of 5 have a union of 250 against a limit
        // of 200 + 50, and merge; with a gap of 6 the union is 260 and they stay apart.
        if (u.area() <= sum + sum / 4) {
            q = u;
            return true;
        }
    }
    return false;
}

bool GfInvalidList::mergeIfOverlapping(const GfRect& r, std::size_t from)
{
    for (std::size_t i = from; i < m_rects.size(); ++i) {
        GfRect& q = m_rects[i];
        if (q.intersects(r)) {
            q = q.united(r);
            return true;
        }
    }
    return false;
}

void GfInvalidList::coalesce()
{
    std::size_t i = 0;
    while (i < m_rects.size()) {
        if (mergeIfCheaper(m_rects[i], i + 1)) {
            // The merged rectangle lives on further back; its slot takes the
            // front one, and the scan starts again from the front.
            m_rects[i] = m_rects.front();
            m_rects.pop_front();
            i = 0;
        } else {
            ++i;
        }
    }
}

bool GfInvalidList::pop(GfRect& out)
{
    coalesce();
    if (m_rects.empty())
        return false;
    out = m_rects.front();
    m_rects.pop_front();
    return true;
}
