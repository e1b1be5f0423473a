// Turns a finger on a joystick into its two levels. The press and the run
// are those of HeldLevelController: the run follows the finger until the
// release, in absolute mode the point, clamped into the client area, giving
// both levels, at most one pair every 100 ms; in drag mode the levels move by
// the drag's distance scaled by the drag increment.
//
// Threads: touches on "EventLoop", the run on a level worker; the points are
// under a small mutex.
#pragma once

#include "base/nVariant.h"
#include "event/EventPoint.h"
#include "ui/controllers/HeldLevelController.h"

#include <mutex>

class Joystick;
class JoystickView;

class JoystickController : public HeldLevelController {
public:
    static constexpr int c_stepMs = 100;

    JoystickController(Joystick* model, JoystickView* view);
    // Ends a running or queued run first.
    ~JoystickController() override;

    // The client rectangle, kept under the point lock: resizes come from
    // other threads than the run that reads it.
    void setRect(const GfRect& rect) override;
    GfRect clientRect() const;
    void move(MouseEvent* event) override;

    void sendLevel();
    void centerLevel();
    void relativeLevel();

    EventPoint getCurrentPoint() const;

private:
    void start(const EventPoint& point) override;
    void follow() override;
    void runAbsolute();
    void runDrag();

    Joystick* m_model;
    JoystickView* m_view;
    mutable std::mutex m_pointMutex;
    GfRect m_client { 0, 0, -1, -1 };
    EventPoint m_currentPoint {};
    EventPoint m_lastPoint { -1, -1, 0 };
    EventPoint m_pressPoint {};
    int m_deltaX = 0;
    int m_deltaY = 0;
    nVariant m_startX;
    nVariant m_startY;
};
