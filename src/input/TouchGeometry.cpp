#include "input/TouchGeometry.h"

namespace {

constexpr int c_edgeStrip = 4;

// One axis of clamp: screen size, effective touch size.
void clampAxis(int32_t& v, int screen, int touch, TouchGeometry::Clamped& out)
{
    if (v < screen - c_edgeStrip) {
        if (v < 0) {
            v = 0;
            out.outOfRange = true;
        }
    } else if (v < screen) {
        out.atEdge = true;
    } else if (touch == screen || v >= touch) {
        v = touch - 1;
        out.outOfRange = true;
    } else {
        out.outside = true;
    }
}

} // namespace

TouchGeometry::Clamped TouchGeometry::clamp(const EventPoint& point) const
{
    Clamped out;
    out.point = point;
    int tw = (touchWidth <= 0 || touchWidth < width) ? width : touchWidth;
    int th = (touchHeight <= 0 || touchHeight < height) ? height : touchHeight;
    clampAxis(out.point.x, width, tw, out);
    clampAxis(out.point.y, height, th, out);
    return out;
}

EventPoint TouchGeometry::rotate(const EventPoint& p) const
{
    switch (rotation) {
    case 90:
        return { p.y, width - p.x, p.z };
    case 180:
        return { width - p.x, height - p.y, p.z };
    case 270:
        return { height - p.y, p.x, p.z };
    default:
        return p;
    }
}

EventPoint TouchGeometry::target(int left, int top, int right, int bottom) const
{
    int cx = left + (right + 1 - left) / 2;
    int cy = top + (bottom + 1 - top) / 2;
    switch (rotation) {
    case 90:
        return { width - cy, cx, 0 };
    case 180:
        return { width - cx, height - cy, 0 };
    case 270:
        return { cy, height - cx, 0 };
    default:
        return { cx, cy, 0 };
    }
}
