// A touch handler whose reports the test writes, as a controller would put
// them in the buffer: byte 1 the state (1 touched), the raw point beside it.
#pragma once

#include "input/CalibratedTouchHandler.h"

namespace {

class WrittenTouchHandler : public CalibratedTouchHandler {
public:
    WrittenTouchHandler()
        : CalibratedTouchHandler(8, 1)
    {
    }
    bool isTouchDown() override { return buffer()[1] == 1; }
    bool isWakeOnly() override { return wakeOnly; }
    EventPoint extractPosition() override { return m_point; }
    void report(int x, int y, bool pressed)
    {
        m_point = { x, y, 0 };
        buffer()[1] = pressed ? 1 : 0;
        processData();
    }
    // A press and its release at one raw point.
    void tap(int x, int y)
    {
        report(x, y, true);
        report(x, y, false);
    }

    bool wakeOnly = false;

private:
    EventPoint m_point;
};

} // namespace
