// Measuring the row of subpages, anchoring it and placing each subpage for
// the record's scroll offset.
#include "base/Logger.h"
#include "ui/subpages/ScrollIndicator.h"
#include "ui/subpages/Subpage.h"
#include "ui/subpages/SubpageGroup.h"
#include "ui/subpages/SubpageLayoutThread.h"
#include "ui/subpages/SubpageViewerButton.h"
#include "ui/views/SubpageView.h"

#include <cstdlib>
#include <set>

void SubpageLayoutThread::computeLayout(SubpageLayoutData& d)
{
    Subpage* first = d.group ? d.group->getSubpage(0, false) : nullptr;
    ScrollIndicator* indicator = d.viewer ? d.viewer->getScrollIndicator() : nullptr;
    if (!first) {
        d.laidOut = false;
        d.count = 0;
        if (indicator)
            indicator->setContentLength(0);
        d.contentLength = 0;
        return;
    }
    d.firstRect = first->getRect();
    d.pitch = 0;
    d.count = static_cast<int32_t>(d.group->getSubpageCount());
    const int32_t width = d.firstRect.right + 1 - d.firstRect.left;
    const int32_t height = d.firstRect.bottom + 1 - d.firstRect.top;
    int32_t cross = 0;
    if (d.direction == 0 || d.direction == 1) {
        const int32_t view = d.viewSize();
        const int32_t size = d.size();
        d.gap = static_cast<int32_t>(static_cast<uint32_t>(size) * d.spacingPercent / 100);
        d.pitch = size + d.gap;
        d.fitCount = size > view || d.pitch <= 0 ? 0 : (view - size) / d.pitch + 1;
        d.overflow = static_cast<int64_t>(d.pitch) * (d.count - 1) >= view;
        d.edgeMargin = size / 10;
        if (d.direction == 0)
            cross = d.viewHeight > height ? (d.viewHeight - height) / 2 : 0;
        else
            cross = d.viewWidth > width ? (d.viewWidth - width) / 2 : 0;
    }
    const int32_t view = d.viewSize();
    const int32_t size = d.size();
    int32_t axisBase = 0;
    switch (d.anchor) {
    case 0:
        d.currentIndex = 0;
        axisBase = 0;
        break;
    case 1:
        d.currentIndex = d.count - 1;
        axisBase = view - size;
        break;
    default:
        d.currentIndex = (d.count - 1) / 2;
        axisBase = (view - size) / 2;
        break;
    }
    if (d.direction == 0) {
        d.baseX = axisBase;
        d.baseY = cross;
    } else if (d.direction == 1) {
        d.baseY = axisBase;
        d.baseX = cross;
    } else if (d.anchor == 0) {
        d.baseX = d.baseY = 0;
    } else if (d.anchor == 1) {
        d.baseY = d.viewHeight - height;
        d.baseX = 0;
    }
    d.contentLength = d.pitch * d.count - d.gap;
    if (indicator)
        indicator->setContentLength(d.contentLength);
    d.laidOut = true;
    d.offsetX = d.offsetY = 0;
}

int32_t SubpageLayoutThread::normalizeIndex(const SubpageLayoutData& d, int32_t i) const
{
    if (d.count <= 0)
        return 0;
    i %= d.count;
    return i < 0 ? i + d.count : i;
}

void SubpageLayoutThread::setIndex(SubpageLayoutData& d, int32_t i)
{
    if (i < 0 || i > d.count - 1)
        return;
    setIndexWrapped(d, i);
}

void SubpageLayoutThread::setIndexWrapped(SubpageLayoutData& d, int32_t i)
{
    d.axisOffset() += d.pitch * (i - d.currentIndex);
    d.currentIndex = i;
}

bool SubpageLayoutThread::placeSubpage(SubpageLayoutData& d, int32_t index, int32_t x, int32_t y, bool testOnly)
{
    Subpage* subpage = d.group ? d.group->getSubpage(index, d.wrap) : nullptr;
    if (!subpage)
        return false;
    const GfRect r = clientRect(d);
    const GfPoint target { r.left + d.baseX + x, r.top + d.baseY + y };
    const int64_t limit = static_cast<int64_t>(d.pitch) * d.count + 10000;
    const int32_t along = d.horizontal() ? target.x : target.y;
    if (std::llabs(along) > limit) {
        Logger* log = Logger::Instance();
        log->Log(LogCat::Input, LogLevel::Error, "SubpageLayoutThread::placeSubpage() 0x%x i=[%d], x=[%d], y=[%d]",
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(subpage)), index, x, y);
        log->Log(LogCat::Input, LogLevel::Error,
            d.horizontal()
                ? "SubpageLayoutThread::placeSubpage() 0x%x pt.x=[%d], anchorOffsetX=[%d], startX=[%d], dockD=[%d], "
                  "max=[%d]"
                : "SubpageLayoutThread::placeSubpage() 0x%x pt.y=[%d], anchorOffsetY=[%d], startY=[%d], dockD=[%d], "
                  "max=[%d]",
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(subpage)), along, d.axisOffset(),
            d.horizontal() ? d.animationStartX : d.animationStartY, d.animationDistance,
            static_cast<int>(limit - 10000));
        d.placeFailed = true;
        return false;
    }
    if (d.placeFailed)
        return false;
    if (!testOnly) {
        const GfRect at = subpage->getRect();
        if (at.left != target.x || at.top != target.y) {
            subpage->moveTo(target);
            ++d.movedCount;
        }
    }
    const bool visible = target.x <= r.right && target.x + (d.firstRect.right - d.firstRect.left) >= r.left
        && target.y <= r.bottom && target.y + (d.firstRect.bottom - d.firstRect.top) >= r.top;
    if (testOnly)
        return visible;
    const bool atRest
        = normalizeIndex(d, d.currentIndex) == normalizeIndex(d, index) && d.offsetX == 0 && d.offsetY == 0;
    if (atRest)
        d.viewer->reportCurrentSubpage(index, d.wrap, false);
    // One that comes on screen where it was (the viewer's page shown again)
    // is drawn as one that moved: the page may have drawn the viewer first.
    if (d.group->setOnScreen(index, visible, d.wrap, atRest) && visible)
        ++d.movedCount;
    if (visible && d.placeBudget > 0)
        --d.placeBudget;
    return visible;
}

namespace {

// The point of a subpage k pitches from the current one, on the axis.
struct Along {
    const SubpageLayoutData& d;
    int32_t x(int32_t axis) const { return d.horizontal() ? axis : 0; }
    int32_t y(int32_t axis) const { return d.horizontal() ? 0 : axis; }
};

} // namespace

void SubpageLayoutThread::layoutSubpages(SubpageLayoutData& d)
{
    d.placeBudget = d.count;
    d.placeFailed = false;
    const Along along { d };
    const int32_t cur = d.currentIndex;
    const int32_t offset = d.axisOffset();
    if (!d.effectiveWrap()) {
        placeSubpage(d, cur, d.offsetX, d.offsetY, false);
        if (!d.placeFailed) {
            for (int32_t i = cur - 1; i >= 0; --i) {
                const int32_t a = offset - d.pitch * (cur - i);
                placeSubpage(d, i, along.x(a), along.y(a), false);
            }
            for (int32_t i = cur + 1; i < d.count; ++i) {
                const int32_t a = offset + d.pitch * (i - cur);
                placeSubpage(d, i, along.x(a), along.y(a), false);
            }
        }
    } else {
        d.group->setAllUnprocessed();
        const bool visible = placeSubpage(d, cur, d.offsetX, d.offsetY, false);
        if (!d.placeFailed) {
            // Each walk takes at most count steps, so that a row of which no
            // subpage ever shows still ends.
            const auto walk = [&](int32_t step, bool fromVisible) {
                bool seen = fromVisible;
                for (int32_t k = 1; k <= d.count && d.placeBudget > 0; ++k) {
                    const int32_t a = offset + step * d.pitch * k;
                    const int32_t i = cur + step * k;
                    if (placeSubpage(d, i, along.x(a), along.y(a), true)) {
                        placeSubpage(d, i, along.x(a), along.y(a), false);
                        seen = true;
                    } else if (seen) {
                        break;
                    }
                }
            };
            if (visible) {
                walk(-1, true);
                walk(1, true);
            } else if (offset < 0) {
                walk(1, false);
            } else {
                walk(-1, false);
            }
            d.group->setAllUnprocessedOffScreen();
            for (int32_t i = 0; i < d.count; ++i) {
                SubpageView* view = d.group->getSubpageView(i, false);
                Subpage* subpage = d.group->getSubpage(i, false);
                if (!subpage || (view && view->isOnScreen()))
                    continue;
                const GfRect r = clientRect(d);
                const int32_t a = offset + d.pitch * (i - cur);
                const GfPoint target { r.left + d.baseX + along.x(a), r.top + d.baseY + along.y(a) };
                const GfRect at = subpage->getRect();
                if (at.left != target.x || at.top != target.y) {
                    subpage->moveTo(target);
                    ++d.movedCount;
                }
            }
            if (d.offsetX == 0 && d.offsetY == 0)
                d.currentIndex = normalizeIndex(d, d.currentIndex);
        }
    }
    if (d.placeFailed) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "Failed to place subpages");
        d.offsetX = d.offsetY = 0;
    }
}
