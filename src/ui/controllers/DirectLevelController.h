// Drives a level of the master from a button: each press moves the level to a
// new value (absolute, or one step up or down) in ramp ticks of at least
// 30 ms over the ramp time of the direction, and in relative mode a held
// button repeats the step at the record's interval until release.
//
// Threads: press and release on "EventLoop", the ramp (timer 1) and repeat
// (timer 2) ticks on the fast timer thread. One mutex guards the ramp fields;
// levels are sent and read with it released.
#pragma once

#include "base/TimerInterface.h"
#include "ui/controllers/Controller.h"
#include "ui/widgets/DirectLevel.h"

#include <cstdint>
#include <mutex>
#include <optional>

class Button;

class DirectLevelController : public Controller, public TimerInterface {
public:
    static constexpr int c_rampTimer = 1;
    static constexpr int c_repeatTimer = 2;
    static constexpr int32_t c_minPeriodMs = 30;

    // timers: the timer manager.
    explicit DirectLevelController(Button* button, TimerManager& timers = programTimers());
    ~DirectLevelController() override;

    void press(MouseEvent* event) override;
    void release(MouseEvent* event) override;
    void timerDone(int id) override;
    void stopRamp();
    void sendLevel(int32_t value);

    // v moved by the record's value, stopping at the bound it moves towards.
    static int32_t nextValue(const DirectLevel& level, int32_t v);

    struct Ramp {
        int32_t current = 0;
        int64_t step = 0;
        int32_t target = 0;
        int32_t period = 0;
        bool repeatPending = false;
    };
    Ramp getRamp() const;

private:
    // A copy of the button's record; false when it has none.
    bool readRecord(DirectLevel& out) const;
    int32_t presentValue(const DirectLevel& level) const;
    // Computes the ramp and its first step under the ramp lock; then sends
    // the step and starts timer 1 when the ramp goes on.
    void initiateLevelTimer(const DirectLevel& level, std::unique_lock<std::mutex>& lock);
    // One step with the ramp lock held: the value to send, and whether the
    // ramp goes on.
    bool rampStep(const DirectLevel& level, int32_t& toSend);

    Button* m_button;
    mutable std::mutex m_mutex;
    Ramp m_ramp;
};
