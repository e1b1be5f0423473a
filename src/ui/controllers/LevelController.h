// Turns touches on a bargraph that is not display only into level values for
// the master. The press and the run are those of HeldLevelController (the
// level worker pool is "PanelLevel"): the run follows the finger until the
// release, in follow mode the bar moves toward the finger at the ramp speed of the
// direction, in 30 ms steps, and the level is sent on the way (every second
// step on fast ramps, every step on slow ones, and always the step that
// reaches the finger); in drag mode the level moves by the drag distance
// scaled by the bar's drag increment. While a finger holds the bar the
// controller moves it on screen itself.
//
// Threads: the touch handlers run on "EventLoop", the run on a level worker.
// The positions they share are atomics; the drag's start level is under a
// small mutex.
#pragma once

#include "base/nVariant.h"
#include "event/EventPoint.h"
#include "ui/controllers/HeldLevelController.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class Bargraph;
class BargraphView;

class LevelController : public HeldLevelController {
public:
    static constexpr int c_stepMs = 30;
    static constexpr int c_restMs = 60;

    LevelController(Bargraph* model, BargraphView* view);
    // Ends a running or queued run first.
    ~LevelController() override;

    void setRect(const GfRect& rect) override;
    void move(MouseEvent* event) override;

    // The bar's position as the level puts it; taken only while no finger
    // holds the bar.
    void setCurrentPosition(int16_t position);
    int16_t getCurrentPosition() const { return m_currentPos.load(); }
    int16_t getTargetPosition() const { return m_targetPos.load(); }

    // Pixels per step and step period of each direction for a bar of range
    // pixels and the two ramp times.
    struct Speed {
        int upPixels = 0;
        int upPeriod = c_stepMs;
        int downPixels = 0;
        int downPeriod = c_stepMs;
    };
    static Speed stepSizes(int range, int upMs, int downMs);

    // The position a view-relative point gives: false when it gives no
    // change worth a step.
    bool positionFromPoint(const EventPoint& point, int16_t& position);
    void resetDrag();
    void sendLevel();
    void centerLevel();
    void relativeLevel();

private:
    void start(const EventPoint& point) override;
    void follow() override;
    void runFollow();
    void runDrag();
    bool near(int16_t a, int16_t b) const;

    Bargraph* m_model;
    BargraphView* m_view;
    const uint32_t m_direction;
    std::atomic<int32_t> m_maxPos { 0 };
    std::atomic<int32_t> m_minPos { 0 };
    std::atomic<int16_t> m_centerPos { 0 };
    std::atomic<int16_t> m_currentPos { 0 };
    std::atomic<int16_t> m_targetPos { 0 };
    std::atomic<int16_t> m_dragDelta { 0 };
    std::atomic<bool> m_moved { false };
    // Also guards the client rectangle, which resizes set from other threads.
    mutable std::mutex m_dragMutex;
    GfRect m_client { 0, 0, -1, -1 };
    int16_t m_dragStartPos = 0;
    nVariant m_startLevel;
};
