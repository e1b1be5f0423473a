// The screen a touch lands on: the screen size, the touch area (0 or less than
// the screen means the screen's own) and the platform's touch rotation.
#pragma once

#include "event/EventPoint.h"

struct TouchGeometry {
    int width = 0;
    int height = 0;
    int touchWidth = 0;
    int touchHeight = 0;
    int rotation = 0;

    // A calibrated point clamped to the screen: the 4-pixel strip along the
    // right and bottom edges is flagged, points beyond the screen are clamped
    // and flagged out of range, and points in a touch area wider than the
    // screen are flagged outside (they belong to the off-screen buttons).
    struct Clamped {
        EventPoint point;
        bool outOfRange = false;
        bool atEdge = false;
        bool outside = false;
    };
    Clamped clamp(const EventPoint& point) const;
    // The clamped point turned by the touch rotation (90, 180, 270).
    EventPoint rotate(const EventPoint& point) const;
    // The inverse of rotate for a calibration target: where, in touch
    // orientation, the centre of a screen rectangle lies (right and bottom
    // inclusive).
    EventPoint target(int left, int top, int right, int bottom) const;
};
