// Resistive screens jitter under a resting finger: moves that stay within 8
// pixels of the press point are held back until the first larger move, after
// which every move passes.
#pragma once

#include "event/EventPoint.h"

class TouchDeadZone {
public:
    static constexpr double c_radius = 8.0;

    void press(const EventPoint& point);
    void release();
    // Whether a move to point is reported.
    bool passes(const EventPoint& point);

private:
    EventPoint m_press { -1, -1, 0 };
    bool m_moved = false;
};
