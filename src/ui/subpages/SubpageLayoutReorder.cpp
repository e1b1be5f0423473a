// A long press (or a second finger) picks a subpage up; while it is dragged
// its neighbours give way slot by slot, and at the release the set takes the
// new order and saves it.
#include "ui/subpages/Subpage.h"
#include "ui/subpages/SubpageGroup.h"
#include "ui/subpages/SubpageLayoutThread.h"
#include "ui/subpages/SubpageViewerButton.h"

#include <algorithm>
#include <cstdlib>
#include <set>

void SubpageLayoutThread::startReorderDrag(SubpageLayoutData& d)
{
    if (!d.reorderEnabled || d.count < 2 || d.secondaryTouch != -1 || !d.pressedView || !d.group)
        return;
    d.state = SubpageLayoutData::ReorderDrag;
    d.twoFingerReorder = false;
    moveIndexForReorder(d, static_cast<int32_t>(d.group->findIndex(d.pressedView)));
    d.reorderOriginX = d.reorderOriginY = 0;
    d.reorderOrigin() = d.axisOffset();
    d.insertionIndex = d.currentIndex;
    d.group->createImage(d.currentIndex, true);
    invalidateViewerButton(d, false);
    d.indicatorState = SubpageLayoutData::Hide;
}

// With wrap the row shows copies of the set side by side; the index moves to
// the copy of subpage i that is on screen, the one whose place in the row is
// nearest to where the subpage is drawn now, so that nothing jumps. (Going
// by "before or after the current one" alone moves the current subpage
// itself a whole round away.)
void SubpageLayoutThread::moveIndexForReorder(SubpageLayoutData& d, int32_t i)
{
    if (!d.effectiveWrap()) {
        setIndex(d, i);
        return;
    }
    Subpage* subpage = d.group ? d.group->getSubpage(i, false) : nullptr;
    if (i < 0 || i >= d.count || !subpage)
        return;
    d.currentIndex = normalizeIndex(d, d.currentIndex);
    const GfRect r = clientRect(d);
    const GfRect at = subpage->getRect();
    const int32_t drawn = d.horizontal() ? at.left - r.left - d.baseX : at.top - r.top - d.baseY;
    int32_t best = i;
    int64_t bestDistance = -1;
    for (const int32_t candidate : { i - d.count, i, i + d.count }) {
        const int64_t place
            = static_cast<int64_t>(d.axisOffset()) + static_cast<int64_t>(d.pitch) * (candidate - d.currentIndex);
        const int64_t distance = std::llabs(place - drawn);
        if (bestDistance < 0 || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    setIndexWrapped(d, best);
    d.currentIndex = normalizeIndex(d, d.currentIndex);
}

namespace {

// How far the neighbour k slots away (k not 0) gives way toward the vacated
// slot, for the dragged subpage delta pixels from its own slot.
int32_t giveWay(int32_t delta, int32_t k, int32_t pitch)
{
    if (k > 0)
        return -std::clamp(delta - pitch * (k - 1), 0, pitch);
    return std::clamp(-delta - pitch * (-k - 1), 0, pitch);
}

// Whether the dragged subpage is more than half a pitch into the slot of the
// neighbour k slots away.
bool passedHalf(int32_t delta, int32_t k, int32_t pitch)
{
    if (k > 0)
        return delta - pitch * (k - 1) > pitch / 2;
    return -delta - pitch * (-k - 1) > pitch / 2;
}

} // namespace

void SubpageLayoutThread::arrangeReorderDrag(SubpageLayoutData& d)
{
    d.placeBudget = d.count;
    d.placeFailed = false;
    const int32_t cur = d.currentIndex;
    const int32_t origin = d.reorderOrigin();
    const int32_t delta = d.axisOffset() - origin;
    const auto put
        = [&](int32_t i, int32_t a) { placeSubpage(d, i, d.horizontal() ? a : 0, d.horizontal() ? 0 : a, false); };
    put(cur, d.axisOffset());
    d.group->setPaintLast(cur, false);
    int32_t insertion = cur;
    for (int32_t i = 0; i < d.count; ++i) {
        if (i == cur)
            continue;
        const int32_t k = i - cur;
        put(i, origin + d.pitch * k + giveWay(delta, k, d.pitch));
        if (delta != 0 && (k > 0) == (delta > 0) && passedHalf(delta, k, d.pitch)) {
            if (k > 0)
                insertion = std::max(insertion, i);
            else
                insertion = std::min(insertion, i);
        }
    }
    d.insertionIndex = insertion;
}

void SubpageLayoutThread::arrangeReorderDragWrapped(SubpageLayoutData& d)
{
    d.placeBudget = d.count;
    d.placeFailed = false;
    d.group->setAllUnprocessed();
    const int32_t cur = d.currentIndex;
    const int32_t origin = d.reorderOrigin();
    const int32_t delta = d.axisOffset() - origin;
    const auto along = [&](int32_t a, bool x) { return d.horizontal() == x ? a : 0; };
    placeSubpage(d, cur, along(d.axisOffset(), true), along(d.axisOffset(), false), false);
    std::set<int32_t> placed { normalizeIndex(d, cur) };
    int32_t insertion = cur;
    for (const int32_t step : { 1, -1 }) {
        for (int32_t k = step; std::abs(k) < d.count; k += step) {
            const int32_t walked = cur + k;
            const int32_t normal = normalizeIndex(d, walked);
            if (placed.count(normal) != 0)
                break;
            const int32_t a = origin + d.pitch * k + giveWay(delta, k, d.pitch);
            if (!placeSubpage(d, walked, along(a, true), along(a, false), true))
                break;
            placeSubpage(d, walked, along(a, true), along(a, false), false);
            placed.insert(normal);
            if (delta != 0 && (k > 0) == (delta > 0) && passedHalf(delta, k, d.pitch)) {
                // The walked index as it stands: one past the end or before
                // the start lands between the same two neighbours once
                // normalised.
                int32_t index = walked;
                if (walked >= d.count)
                    index = walked + 1;
                else if (walked < 0)
                    index = walked - 1;
                insertion = k > 0 ? std::max(insertion, index) : std::min(insertion, index);
            }
        }
    }
    d.insertionIndex = insertion;
    d.group->setAllUnprocessedOffScreen();
    placeSubpage(d, cur, along(d.axisOffset(), true), along(d.axisOffset(), false), false);
    d.group->setPaintLast(cur, true);
}

void SubpageLayoutThread::endReorderDrag(SubpageLayoutData& d)
{
    if (d.group)
        d.group->clearImage(d.currentIndex, true);
    const int32_t n = normalizeIndex(d, d.insertionIndex);
    if (d.group && n != d.currentIndex) {
        d.group->reorder(d.currentIndex, n);
        d.viewer->startReportTimer();
    }
    d.currentIndex = n;
    invalidateViewerButton(d, false);
    if (d.anchor == 2)
        animateToIndex(d, n, 20);
    else
        startFlick(d, 0);
    d.primaryTouch = -1;
    d.secondaryTouch = -1;
    d.twoFingerReorder = false;
}
