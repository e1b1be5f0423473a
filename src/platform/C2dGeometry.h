// Rectangle arithmetic of the drawing calls, in 64 bits so that no caller's
// rectangle can overflow it.
#pragma once

#include "platform/C2dLibrary.h"
#include "platform/C2dSampler.h"
#include "platform/C2dSoftSurface.h"

#include <algorithm>
#include <cstdint>

namespace c2d {

// Turns rectangles into half-open regions limited to a surface, cuts such regions down by a
// further rectangle and tests them for overlap.
inline C2dRect wholeSurface(const C2dSoftSurface& s)
{
    return C2dRect { 0, 0, static_cast<int32_t>(s.width), static_cast<int32_t>(s.height) };
}

// The part of r on surface s.
inline C2dRegion regionOn(const C2dSoftSurface& s, const C2dRect& r)
{
    C2dRegion region;
    // Clamping both edges gives 0 to 20 for x -10 and width 30 on a surface 100 wide; a rectangle
    // wholly outside collapses to zero width at the nearer border.
    region.x0 = static_cast<int32_t>(std::clamp<int64_t>(r.x, 0, s.width));
    region.y0 = static_cast<int32_t>(std::clamp<int64_t>(r.y, 0, s.height));
    region.x1 = static_cast<int32_t>(std::clamp<int64_t>(int64_t { r.x } + r.width, 0, s.width));
    region.y1 = static_cast<int32_t>(std::clamp<int64_t>(int64_t { r.y } + r.height, 0, s.height));
    return region;
}

inline void intersect(C2dRegion& region, const C2dRect& r)
{
    // Without overlap the edges cross: 0 to 10 cut by x 20, width 5 becomes 20 to 10, so test for
    // emptiness before using the width.
    region.x0 = static_cast<int32_t>(std::max<int64_t>(region.x0, r.x));
    region.y0 = static_cast<int32_t>(std::max<int64_t>(region.y0, r.y));
    region.x1 = static_cast<int32_t>(std::min<int64_t>(region.x1, int64_t { r.x } + r.width));
    region.y1 = static_cast<int32_t>(std::min<int64_t>(region.y1, int64_t { r.y } + r.height));
}

inline bool overlaps(const C2dRegion& region, const C2dRect& r)
{
    // Touching edges do not count: a region ending at x1 10 misses a rectangle starting at x 10.
    return region.x0 < int64_t { r.x } + r.width && r.x < region.x1 && region.y0 < int64_t { r.y } + r.height
        && r.y < region.y1;
}

} // namespace c2d
