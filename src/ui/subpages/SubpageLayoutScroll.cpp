// Fingers scrolling the row, the throw of a flick, the eased animation to a
// subpage, and the scroll bar's position and fade.
#include "base/Logger.h"
#include "event/Event.h"
#include "event/MouseEvent.h"
#include "ui/subpages/ScrollIndicator.h"
#include "ui/subpages/Subpage.h"
#include "ui/subpages/SubpageGroup.h"
#include "ui/subpages/SubpageLayoutThread.h"
#include "ui/subpages/SubpageViewerButton.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// In pixels; computeFlick treats a stretch between samples no longer than this as a finger that
// may be resting.
constexpr int32_t c_flickMinDistance = 20;
// Both times use the unit of m_clock, which systemClock gives in microseconds, so 100000 is a
// tenth of a second.
constexpr uint64_t c_flickMinTime = 100000;
constexpr uint64_t c_secondFingerDelay = 100000;

bool isPress(uint32_t type)
{
    return type == Event::TouchPress || type == Event::MousePress;
}

bool isMove(uint32_t type)
{
    return type == Event::TouchMove || type == Event::MouseMove;
}

bool isRelease(uint32_t type)
{
    return type == Event::TouchRelease || type == Event::MouseRelease;
}

} // namespace

// Follows at most two fingers, told apart by the id in the point's z: primaryTouch leads,
// secondaryTouch takes part in a reorder drag, and -1 in either means no finger. A press remembers
// its point, a move turns the difference from the remembered point into offsets, and a release
// ends the gesture or leaves it to the other finger. No subpage is placed here; animate() does
// that later from the offsets left behind.
void SubpageLayoutThread::handleTouch(SubpageLayoutData& d, const MouseEvent& event, SubpageView* pressed)
{
    const uint32_t type = event.getType();
    const EventPoint& p = event.getPoint();
    const int32_t id = p.z;
    const uint64_t now = m_clock();
    if (isPress(type)) {
        if (d.primaryTouch == -1) {
            d.primaryTouch = id;
            d.pressedView = pressed;
            d.pressTime = now;
            // Arms the long press: countDownLongPress takes one off per slow tick and starts the
            // drag at zero, unless this finger moves or lifts first. While a second finger is
            // still down no count starts, because its drag is still under way.
            if (d.reorderEnabled && d.count >= 2 && d.secondaryTouch == -1 && d.pressedView) {
                d.twoFingerReorder = false;
                d.longPressCountdown = d.longPressTicks;
            }
        } else if (id != d.primaryTouch) {
            // A second finger counts only on another view than the one the first finger holds, and
            // only while no other second finger is known.
            if (!(d.reorderEnabled && d.count >= 2 && d.secondaryTouch == -1 && d.pressedView && pressed
                    && pressed != d.pressedView))
                return;
            // Two fingers put down less than 0.1 s apart pick nothing up; the first one goes on as
            // a plain press.
            if (now - d.pressTime < c_secondFingerDelay) {
                d.twoFingerReorder = false;
                d.secondaryTouch = -1;
                return;
            }
            // The long press has already picked the subpage up, so the second finger merely joins.
            // Index and origin stay as they are; setting them again would lose the way dragged so
            // far.
            if (d.state == SubpageLayoutData::ReorderDrag && !d.twoFingerReorder) {
                d.secondaryTouch = id;
                d.lastSecondX = p.x;
                d.lastSecondY = p.y;
                d.twoFingerReorder = true;
                return;
            }
            d.state = SubpageLayoutData::ReorderDrag;
            d.twoFingerReorder = true;
            d.secondaryTouch = id;
            // The index moves first, because insertionIndex and the origin are taken from the
            // currentIndex and axis offset it leaves. With the origin equal to the offset the drag
            // starts at delta 0, and no neighbour gives way yet.
            moveIndexForReorder(d, static_cast<int32_t>(d.group->findIndex(d.pressedView)));
            d.insertionIndex = d.currentIndex;
            d.reorderOriginX = d.reorderOriginY = 0;
            d.reorderOrigin() = d.axisOffset();
        } else {
            // The same finger pressed again (the touch routing hands a
            // held press over once more): nothing new.
            return;
        }
        // The primary finger gets here when it was lifted during a two-finger drag and comes down
        // again: its last point is taken anew, so that the gap between the old and the new place
        // does not count as movement. The other branch is the second finger that has just picked
        // the subpage up.
        if (d.state == SubpageLayoutData::ReorderDrag && d.twoFingerReorder) {
            if (id == d.primaryTouch) {
                d.lastX = p.x;
                d.lastY = p.y;
                d.dragDirection = SubpageLayoutData::NoDrag;
                d.directionChanged = false;
            } else {
                d.group->createImage(d.currentIndex, true);
                invalidateViewerButton(d, false);
                d.lastSecondX = p.x;
                d.lastSecondY = p.y;
            }
        } else if (d.touchEnabled) {
            d.lastX = p.x;
            d.lastY = p.y;
            d.directionChanged = false;
            d.samples.clear();
            d.samples.push_back({ p.x, p.y, now });
            // A press catches a row in motion. Scrolling is set at once, so that a release without
            // any move still reaches startFlick and settles a row stopped between two slots. The
            // countdown goes, since this press is there to stop the row.
            if (d.state == SubpageLayoutData::Animating) {
                d.state = SubpageLayoutData::Scrolling;
                if (d.wrap)
                    d.currentIndex = normalizeIndex(d, d.currentIndex);
                d.longPressCountdown = 0;
            }
        }
        if (d.state == SubpageLayoutData::ReorderDrag) {
            d.indicatorState = SubpageLayoutData::Hide;
        } else if (d.touchEnabled) {
            d.indicatorState = SubpageLayoutData::Show;
            d.dragDirection = SubpageLayoutData::NoDrag;
        }
        return;
    }

    // The test against -1 keeps an event with id -1 from matching a finger that is not down.
    const bool primary = id == d.primaryTouch && id != -1;
    const bool secondary
        = d.state == SubpageLayoutData::ReorderDrag && d.twoFingerReorder && id == d.secondaryTouch && id != -1;
    if (!primary && !secondary)
        return;
    // Any move or release of a tracked finger gives up the long press, however small the move.
    d.longPressCountdown = 0;
    const int32_t along = d.horizontal() ? p.x : p.y;
    if (isMove(type)) {
        if (d.state == SubpageLayoutData::ReorderDrag) {
            if (!d.twoFingerReorder) {
                updateDragDirection(d, p.x, p.y);
                // The others move against the finger: the dragged subpage
                // passes them at twice its speed.
                const int32_t moved = along - (d.horizontal() ? d.lastX : d.lastY);
                // For moved = 10 the offset gains 10 and the origin loses 10, so delta, their
                // difference in the arrange methods, grows by 20.
                d.axisOffset() += moved;
                d.reorderOrigin() -= moved;
                if (d.horizontal())
                    d.offsetY = d.reorderOriginY = 0;
                else
                    d.offsetX = d.reorderOriginX = 0;
                d.lastX = p.x;
                d.lastY = p.y;
            } else if (primary) {
                // With two fingers each moves its own side: the primary one shifts the dragged
                // subpage through the offset, the second one shifts its neighbours through the
                // origin.
                scrollContent(d, p.x, p.y);
            } else {
                d.reorderOrigin() += along - (d.horizontal() ? d.lastSecondX : d.lastSecondY);
                d.lastSecondX = p.x;
                d.lastSecondY = p.y;
            }
        } else if (d.touchEnabled) {
            // Must come before scrollContent, which overwrites the last point that the direction
            // is measured from.
            updateDragDirection(d, p.x, p.y);
            d.samples.push_back({ p.x, p.y, now });
            if (d.group && d.group->getOnScreenCount() > 0) {
                d.state = SubpageLayoutData::Scrolling;
                scrollContent(d, p.x, p.y);
            }
        }
        return;
    }
    if (!isRelease(type))
        return;
    if (d.state == SubpageLayoutData::Scrolling && primary) {
        // The release is a sample too: a rest before lifting adds to the elapsed time in
        // computeFlick and so lowers the speed.
        d.samples.push_back({ p.x, p.y, now });
        startFlick(d, computeFlick(d));
        d.primaryTouch = -1;
    } else if (d.state == SubpageLayoutData::ReorderDrag) {
        d.samples.clear();
        // One of two fingers lifting does not end the drag. If the primary goes, the second holds
        // the subpage and a new primary may join; if the second goes, the drag continues with one
        // finger. endReorderDrag runs when no other finger is left.
        if (primary && d.twoFingerReorder && d.secondaryTouch != -1) {
            d.primaryTouch = -1;
        } else if (secondary && d.primaryTouch != -1) {
            d.secondaryTouch = -1;
            d.twoFingerReorder = false;
        } else {
            endReorderDrag(d);
        }
    } else {
        if (primary)
            d.primaryTouch = -1;
        if (d.touchEnabled)
            d.indicatorState = SubpageLayoutData::ShowThenFade;
    }
    if (d.secondaryTouch == id)
        d.secondaryTouch = -1;
}

// An equal coordinate gives NoDrag, and startFlick then has no side to throw to and keeps the
// current index. The direction of the last move before the release is therefore the one that
// decides a throw.
void SubpageLayoutThread::updateDragDirection(SubpageLayoutData& d, int32_t x, int32_t y)
{
    uint32_t direction = SubpageLayoutData::NoDrag;
    if (d.horizontal())
        direction = x < d.lastX ? SubpageLayoutData::Left
            : x == d.lastX      ? SubpageLayoutData::NoDrag
                                : SubpageLayoutData::Right;
    else
        direction = y < d.lastY ? SubpageLayoutData::Up
            : y == d.lastY      ? SubpageLayoutData::NoDrag
                                : SubpageLayoutData::Down;
    if (d.dragDirection != SubpageLayoutData::NoDrag && direction != d.dragDirection)
        d.directionChanged = true;
    d.dragDirection = direction;
}

// Adds the finger's movement to the offset along the row and clears the offset across it. The
// point is remembered afterwards, so calling again with the same point moves nothing. A wrapped
// row has no ends and is not limited.
void SubpageLayoutThread::scrollContent(SubpageLayoutData& d, int32_t x, int32_t y)
{
    if (d.direction == 0) {
        d.offsetX += x - d.lastX;
        d.offsetY = 0;
        d.lastX = x;
    } else if (d.direction == 1) {
        d.offsetY += y - d.lastY;
        d.offsetX = 0;
        d.lastY = y;
    } else {
        return;
    }
    if (!d.effectiveWrap())
        limitContent(d);
}

// Keeps at least edgeMargin pixels of the row in view when it is pulled past an end. With view
// 400, margin 50, base 0, pitch 100 and index 2, an offset of 600 puts subpage 0 at 400; that is
// over 350, so the offset becomes 550 and subpage 0 stands at 350.
void SubpageLayoutThread::limitContent(SubpageLayoutData& d)
{
    const int32_t view = d.viewSize();
    const int32_t base = d.axisBase();
    int32_t& offset = d.axisOffset();
    const int32_t leading = base + offset - d.pitch * d.currentIndex;
    if (leading > view - d.edgeMargin)
        offset = view - d.edgeMargin - base + d.pitch * d.currentIndex;
    // offset is a reference, so this already includes a correction made above, and the far end has
    // the last word if both limits apply.
    const int32_t trailing = base + offset + d.pitch * (d.count - 1 - d.currentIndex) + d.size();
    if (trailing < d.edgeMargin)
        offset = d.edgeMargin - base - d.pitch * (d.count - 1 - d.currentIndex) - d.size();
}

// Returns how far the row is thrown in pixels, or 0 for no throw. It first looks for the sample
// where the final stroke began, so that an earlier rest or a movement the other way does not
// dilute the speed, then measures from there to the release.
uint32_t SubpageLayoutThread::computeFlick(const SubpageLayoutData& d)
{
    const std::vector<SubpageLayoutSample>& s = d.samples;
    const auto n = static_cast<int32_t>(s.size());
    if (n < 2)
        return 0;
    const auto at = [&](int32_t i) {
        return d.horizontal() ? s[static_cast<std::size_t>(i)].x : s[static_cast<std::size_t>(i)].y;
    };
    const auto time = [&](int32_t i) { return s[static_cast<std::size_t>(i)].time; };
    int32_t start = 0;
    // Walks back from the sample before the release: k is the start of the stroke as known so far,
    // j the older sample tried against it. With three samples or fewer the whole touch counts as
    // the stroke.
    if (n > 3) {
        int32_t k = n - 2;
        int32_t j = n - 3;
        int32_t previous = 0;
        for (;;) {
            const int32_t moved = at(k) - at(j);
            const uint64_t dt = time(k) - time(j);
            // A short stretch ends the search only if it also took long, which means the finger
            // rested. Otherwise k stays and j goes further back, so that many small quick steps
            // add up.
            if (std::abs(moved) <= c_flickMinDistance) {
                if (dt > c_flickMinTime) {
                    start = k;
                    break;
                }
            } else {
                // A turn of direction or a pause means that the stroke began at k.
                if ((previous > 0 && moved < 0) || (previous < 0 && moved > 0) || dt > c_flickMinTime) {
                    start = k;
                    break;
                }
                previous = moved;
                k = j;
            }
            // Sample 0 is not compared; on getting this far back the stroke is taken to start with
            // it.
            if (j - 1 <= 0) {
                start = 0;
                break;
            }
            --j;
        }
    }
    const int32_t last = n - 1;
    const auto distance = static_cast<uint32_t>(std::abs(at(last) - at(start)));
    const uint64_t elapsed = time(last) - time(start);
    if (distance <= c_flickMinDistance || elapsed <= c_flickMinTime)
        return 0;
    // In pixels per second; the times are microseconds, hence 1e6.
    const auto speed = static_cast<uint32_t>(static_cast<double>(distance) / (static_cast<double>(elapsed) / 1e6));
    if (speed <= 199)
        return 0;
    // A throw grows with both speed and length: 300 pixels in 0.25 s is a speed of 1200, times
    // 300/200 gives 1800.
    return static_cast<uint32_t>(static_cast<float>(speed) * (static_cast<float>(distance) / 200.0f));
}

namespace {

// The easing's time constant for a distance: 1/ln(distance), at most 0.05.
float timeConstantFor(int32_t distance)
{
    // For 300 pixels 1/ln(300) is about 0.175, so the cap gives 0.05. The cap applies from 2 up to
    // hundreds of millions of pixels, so ordinary distances share the constant 0.05.
    const double tc = -1.0 / std::log(1.0 / std::abs(static_cast<double>(distance)));
    return tc > 0.05 ? 0.05f : static_cast<float>(tc);
}

} // namespace

// Chooses the subpage to come to rest on and starts the animation there. A throw under 24 settles
// on the nearest subpage, as endReorderDrag asks for by passing 0; a longer one goes on by whole
// slots. Either way the axis offset ends up as the distance still to go, which the animation
// brings to 0.
void SubpageLayoutThread::startFlick(SubpageLayoutData& d, uint32_t throwDistance)
{
    d.state = SubpageLayoutData::Animating;
    if (throwDistance < 24) {
        const GfRect r = clientRect(d);
        const int32_t anchored = (d.horizontal() ? r.left : r.top) + d.axisBase();
        int32_t best = -1;
        int32_t bestDistance = 0;
        for (int32_t i = 0; i < d.count; ++i) {
            Subpage* subpage = d.group ? d.group->getSubpage(i, false) : nullptr;
            if (!subpage)
                continue;
            const GfRect at = subpage->getRect();
            const int32_t signedDistance = (d.horizontal() ? at.left : at.top) - anchored;
            // Subpages 100000 pixels or more away are left out. On a tie the lower index stays,
            // because the comparison is strict.
            if (std::abs(signedDistance) < 100000 && (best < 0 || std::abs(signedDistance) < std::abs(bestDistance))) {
                best = i;
                bestDistance = signedDistance;
            }
        }
        if (best >= 0) {
            // Index and offset change together so that nothing jumps: with pitch 100, base 0,
            // index 0 and offset -70, subpage 1 stands at 30, so the index becomes 1 and the
            // offset 30.
            d.currentIndex = best;
            d.axisOffset() = bestDistance;
        }
    } else {
        const uint32_t limited = std::min<uint32_t>(throwDistance, 10000);
        // Rounds to the nearest whole slot: a throw of 1800 with offset -60 and pitch 400 is 4.65
        // slots, so n is 5. A pitch of 0 would divide by zero and gives no slots.
        const int32_t n = d.pitch == 0 ? 0
                                       : static_cast<int32_t>(std::floor(
                                           (static_cast<double>(limited) + std::abs(d.axisOffset())) / d.pitch + 0.5));
        int32_t target = d.currentIndex;
        if (d.dragDirection == SubpageLayoutData::Left || d.dragDirection == SubpageLayoutData::Up)
            target = d.currentIndex + n;
        else if (d.dragDirection == SubpageLayoutData::Right || d.dragDirection == SubpageLayoutData::Down)
            target = d.currentIndex - n;
        if (d.effectiveWrap())
            setIndexWrapped(d, target);
        else
            setIndex(d, std::clamp(target, 0, std::max(d.count - 1, 0)));
    }
    // Keeps a row that has ends from coming to rest with empty slots. With 10 subpages of which 3
    // fit, anchor 0 goes no further than index 7 and anchor 1 no lower than index 2.
    if (!d.effectiveWrap() && (d.anchor == 0 || d.anchor == 1)) {
        const int32_t m = std::min(d.fitCount, d.count);
        if (d.anchor == 0 && d.currentIndex > d.count - m)
            setIndex(d, d.count - m);
        else if (d.anchor == 1 && d.currentIndex < m - 1)
            setIndex(d, m - 1);
    }
    d.animationStartX = d.offsetX;
    d.animationStartY = d.offsetY;
    // Read after the last index change, since that decides the offset left to cover. Nothing left
    // means Finished at once, and the time constant is not needed.
    d.animationDistance = -d.axisOffset();
    if (d.animationDistance == 0)
        d.state = SubpageLayoutData::Finished;
    else
        d.timeConstant = timeConstantFor(d.animationDistance);
    d.animationStart = m_clock();
    d.indicatorState = SubpageLayoutData::ShowThenFade;
    d.animationDuration = 2e6f;
}

// time is in tenths of a second: 0 becomes 0.1 s, values above 30 are held at 3 s, and 65535
// stands for the default of 2 s.
void SubpageLayoutThread::animateToIndex(SubpageLayoutData& d, int32_t index, uint32_t time)
{
    float duration = 2e6f;
    if (time == 0)
        duration = 1e5f;
    else if (time != 65535)
        duration = static_cast<float>(std::min<uint32_t>(time, 30)) * 1e5f;
    d.state = SubpageLayoutData::Animating;
    // Takes the shorter way round. With 10 subpages, going from 1 to 9 is 8 forward but 2 back, so
    // the index passed on is -1; from 9 to 1 it is 11. On a tie the way that does not cross the
    // end is taken.
    if (d.effectiveWrap()) {
        const int32_t cur = d.currentIndex;
        if (index > cur)
            setIndexWrapped(d, index - cur > d.count + cur - index ? index - d.count : index);
        else if (index < cur)
            setIndexWrapped(d, cur - index > index + d.count - cur ? index + d.count : index);
    } else {
        setIndex(d, index);
    }
    d.animationStartX = d.offsetX;
    d.animationStartY = d.offsetY;
    d.animationDistance = -d.axisOffset();
    if (d.animationDistance == 0)
        d.state = SubpageLayoutData::Finished;
    else
        d.timeConstant = timeConstantFor(d.animationDistance);
    d.animationStart = m_clock();
    d.indicatorState = SubpageLayoutData::ShowThenFade;
    d.animationDuration = duration;
}

// Share of the way covered at share t of the duration, fast at first and then slowing: with
// constant 0.05, t = 0.1 gives about 0.86. A constant of 0 goes straight to the end.
float SubpageLayoutThread::easeOut(float t, float timeConstant)
{
    if (timeConstant == 0.0f)
        return 1.0f;
    return 1.0f - std::exp(-t / timeConstant);
}

// One step for one viewer: works out the offset for the present time, places the subpages by it,
// then brings the scroll bar up to date from where they now stand. Does nothing before the first
// layout.
void SubpageLayoutThread::animate(SubpageLayoutData& d)
{
    if (!d.laidOut)
        return;
    if (d.state == SubpageLayoutData::Animating) {
        const uint64_t now = m_clock();
        // If the clock reads earlier than at the last step, the start moves back by the same
        // amount, so that the animation does not stall; it stops at 0 because the times are
        // unsigned.
        if (now < m_lastAnimationTime) {
            const uint64_t back = m_lastAnimationTime - now;
            Logger::Instance()->Log(
                LogCat::Input, LogLevel::Warn, "Adjusting animation start time: %lli", static_cast<long long>(back));
            d.animationStart = d.animationStart > back ? d.animationStart - back : 0;
        }
        const float t = static_cast<float>(now > d.animationStart ? now - d.animationStart : 0) / d.animationDuration;
        const float e = easeOut(t, d.timeConstant);
        // With constant 0.05 the second limit is met at about t = 0.52, so a 2 s animation ends
        // after roughly 1 s. The offsets become 0 here, and the tests for nonzero below then leave
        // them so.
        if (t >= 1.0f || e >= 0.999969f) {
            d.state = SubpageLayoutData::Finished;
            d.offsetX = d.offsetY = 0;
        }
        const float step = static_cast<float>(d.animationDistance) * e;
        // Rounds away from zero, so the last pixel is reached early instead of being left over.
        const auto s = static_cast<int32_t>(d.animationDistance < 0 ? std::floor(step) : std::ceil(step));
        if (d.horizontal()) {
            if (d.offsetX != 0)
                d.offsetX = d.animationStartX + s;
            d.offsetY = 0;
        } else {
            if (d.offsetY != 0)
                d.offsetY = d.animationStartY + s;
            d.offsetX = 0;
        }
        m_lastAnimationTime = now;
    } else {
        m_lastAnimationTime = 0;
    }
    // Cleared before the arranging, so that the test at the end speaks for this step alone.
    d.movedCount = 0;
    if (d.state == SubpageLayoutData::ReorderDrag) {
        if (d.effectiveWrap())
            arrangeReorderDragWrapped(d);
        else
            arrangeReorderDrag(d);
    } else {
        layoutSubpages(d);
    }
    updateScrollIndicator(d);
    if (d.movedCount != 0)
        invalidateViewerButton(d, true);
}

// A count of 0 or less means that no long press is waiting, so the drag starts once, on the step
// from 1 to 0.
void SubpageLayoutThread::countDownLongPress(SubpageLayoutData& d)
{
    if (!d.active || d.longPressCountdown <= 0)
        return;
    if (--d.longPressCountdown == 0)
        startReorderDrag(d);
}

// Turns the places of the subpages into a position for the scroll bar, so it has to run after they
// are placed. There are three cases: a wrapped row, a row longer than the view, and one that fits.
void SubpageLayoutThread::updateScrollIndicator(SubpageLayoutData& d)
{
    ScrollIndicator* indicator = d.viewer->getScrollIndicator();
    if (!indicator || !d.group || d.count <= 0)
        return;
    const GfRect r = clientRect(d);
    const int32_t clientSize = d.horizontal() ? r.right + 1 - r.left : r.bottom + 1 - r.top;
    float p = 0.0f;
    if (d.effectiveWrap()) {
        // The share of the whole cycle the row has travelled, so that the
        // thumb goes round the track once per round of the row.
        const int32_t cycle = d.pitch * d.count;
        // With pitch 100, 5 subpages, index 1 and offset -50 this is 150/500 = 0.3.
        if (cycle > 0 && (d.direction == 0 || d.direction == 1))
            p = static_cast<float>(d.pitch * normalizeIndex(d, d.currentIndex) - d.axisOffset())
                / static_cast<float>(cycle);
        indicator->setContentLength(d.contentLength);
        indicator->setPosition(p, true);
        return;
    }
    if (d.count > d.fitCount) {
        // Pixels from one end of the travel to the other. With anchor 2 each subpage can come to
        // the anchor, otherwise the row stops when its last fitCount subpages fill the view.
        int32_t range = d.anchor == 2 ? d.pitch * (d.count - 1) : d.pitch * (d.count - d.fitCount);
        if (range < 1)
            range = d.pitch * d.count - d.gap;
        Subpage* reference = d.group->getSubpage(d.anchor == 1 ? d.count - 1 : 0, false);
        if (reference && range > 0) {
            const GfRect at = reference->getRect();
            const int32_t distance = d.horizontal() ? r.left + d.baseX - at.left : r.top + d.baseY - at.top;
            // With anchor 0, pitch 100, 10 subpages and 4 fitting, the range is 600, and a first
            // subpage 150 before its base gives 0.25. Anchor 1 measures the last subpage, whose
            // place at the base is the end of the row, hence the added 1.
            p = static_cast<float>(distance) / static_cast<float>(range) + (d.anchor == 1 ? 1.0f : 0.0f);
        }
    } else {
        Subpage* first = d.group->getSubpage(0, false);
        Subpage* last = d.group->getSubpage(d.count - 1, false);
        if (first && last && clientSize > 0) {
            const GfRect a = first->getRect();
            const GfRect b = last->getRect();
            const int32_t before = d.horizontal() ? r.left - a.left : r.top - a.top;
            const int32_t after
                = d.horizontal() ? b.left + (a.right - a.left) - r.right : b.top + (a.bottom - a.top) - r.bottom;
            // A row that fits has position 0 unless it is pushed over an edge: positive past the
            // near one, negative past the far one, as a share of the view.
            const int32_t distance = before > 0 ? before : after > 0 ? -after : 0;
            p = static_cast<float>(distance) / static_cast<float>(clientSize);
        }
    }
    indicator->setContentLength(d.contentLength);
    indicator->setPosition(p, false);
}

// One tick of the scroll bar's visibility. Hide and Show act once and return to NoRequest, which
// lets the ticks stop; ShowThenFade counts down from 60, with full strength down to 30 and then an
// even fade. The states advance without an indicator too, since otherwise the ticks would go on.
void SubpageLayoutThread::fadeScrollIndicator(SubpageLayoutData& d)
{
    ScrollIndicator* indicator = d.viewer->getScrollIndicator();
    const int before = indicator ? indicator->alpha() : 0;
    int alpha = before;
    switch (d.indicatorState) {
    case SubpageLayoutData::Hide:
        alpha = 0;
        d.indicatorState = SubpageLayoutData::NoRequest;
        break;
    case SubpageLayoutData::Show:
        alpha = 255;
        d.indicatorState = SubpageLayoutData::NoRequest;
        break;
    case SubpageLayoutData::ShowThenFade:
        alpha = 255;
        d.indicatorCountdown = 60;
        d.indicatorState = SubpageLayoutData::Fading;
        break;
    case SubpageLayoutData::Fading:
        --d.indicatorCountdown;
        if (d.indicatorCountdown > 30) {
            alpha = 255;
        } else if (d.indicatorCountdown > 0) {
            // At 15 this is 127, half strength.
            alpha = d.indicatorCountdown * 255 / 30;
        } else {
            alpha = 0;
            d.indicatorState = SubpageLayoutData::NoRequest;
        }
        break;
    default:
        break;
    }
    if (indicator && alpha != before) {
        indicator->setAlpha(static_cast<uint8_t>(alpha));
        invalidateViewerButton(d, true);
    }
}
