// Turns a finger on a joystick into its two levels. A press claims the
// joystick for its finger (a second finger is ignored until the first lets
// go) and hands the controller to the level worker pool, where run follows
// the finger until the release: in absolute mode the point, clamped into the
// client area, gives both levels, at most one pair every 100 ms; in drag
// mode the levels move by the drag's distance scaled by the drag increment.
//
// Threads: touches on "EventLoop", run on a level worker; the points are
// under a small mutex, the flags atomics, the wake semaphore the hand-over.
// run is never executed twice at once.
#pragma once

#include "base/nVariant.h"
#include "core/LevelTask.h"
#include "event/EventPoint.h"
#include "kv/KvLockPtr.h"
#include "ui/Controller.h"

#include <atomic>
#include <mutex>

class Joystick;
class JoystickView;

class JoystickController : public Controller, public LevelTask {
public:
    static constexpr int c_stepMs = 100;

    JoystickController(Joystick* model, JoystickView* view);
    // Ends a running or queued run first.
    ~JoystickController() override;

    void run() override;
    // The client rectangle, kept under the point lock: resizes come from
    // other threads than the run that reads it.
    void setRect(const GfRect& rect) override;
    GfRect clientRect() const;
    void press(MouseEvent* event) override;
    void release(MouseEvent* event) override;
    void move(MouseEvent* event) override;

    void sendLevel();
    void centerLevel();
    void relativeLevel();

    bool isRunning() const { return m_running.load(); }
    bool isReleased() const { return m_released.load(); }
    EventPoint getCurrentPoint() const;

private:
    void runAbsolute();
    void runDrag();
    void wake();
    void waitForWake();

    Joystick* m_model;
    JoystickView* m_view;
    std::atomic<bool> m_released { true };
    std::atomic<bool> m_running { false };
    std::atomic<bool> m_queued { false };
    mutable std::mutex m_pointMutex;
    GfRect m_client { 0, 0, -1, -1 };
    EventPoint m_currentPoint {};
    EventPoint m_lastPoint { -1, -1, 0 };
    EventPoint m_pressPoint {};
    int m_deltaX = 0;
    int m_deltaY = 0;
    nVariant m_startX;
    nVariant m_startY;
    KvSemPtr m_wake;
};
