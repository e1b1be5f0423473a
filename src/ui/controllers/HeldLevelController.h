// What the bargraph's and the joystick's touch controllers share: a press
// claims the bar for its finger (a second finger is ignored until the first
// lets go) and hands the controller to the level worker pool, where run
// follows the finger until the release; the release gives the bar back.
//
// Threads: touches on "EventLoop", run on a level worker; the flags are
// atomics, the wake semaphore the hand-over. run is never executed twice at
// once: a press that comes while the last run is still ending is picked up
// by that run.
#pragma once

#include "base/nVariant.h"
#include "core/LevelTask.h"
#include "event/EventPoint.h"
#include "kv/KvLockPtr.h"
#include "ui/controllers/Controller.h"

#include <atomic>
#include <cstdint>

class Bargraph;

class HeldLevelController : public Controller, public LevelTask {
public:
    void run() final;
    // Claims the bar for the finger, lets the subclass take its start
    // (start) and hands the controller to the pool.
    void press(MouseEvent* event) final;
    void release(MouseEvent* event) override;

    bool isRunning() const { return m_running.load(); }
    bool isReleased() const { return m_released.load(); }

protected:
    explicit HeldLevelController(Bargraph* bar);
    ~HeldLevelController() override = default;

    // The press's own work, after the claim and before the hand-over.
    virtual void start(const EventPoint& point) = 0;
    // One run of the pool, until the release.
    virtual void follow() = 0;
    // True when a move comes from the finger that holds the bar.
    bool isHoldingFinger(const EventPoint& point) const;
    // Ends a running or queued run; the subclass's destructor calls it first,
    // while everything the run reads is still there. failure: the error
    // line when the run does not end.
    void endRun(const char* failure);
    void wake();
    // Waits for the next hand-over of the touch handlers.
    void waitForWake();
    // Takes the hand-overs given so far.
    void drainWakes();
    // A diagnostic line of format with the level's code and value.
    static void logLevel(const char* format, uint16_t code, const nVariant& value);

    std::atomic<bool> m_released { true };
    std::atomic<bool> m_running { false };
    std::atomic<bool> m_queued { false };
    KvSemPtr m_wake;

private:
    Bargraph* const m_bar;
};
