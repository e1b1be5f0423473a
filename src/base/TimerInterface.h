// The base of every timed object of the program. An object arms numbered
// timers on itself; each one calls timerDone with its number on a timer thread
// (the fast one for periods below 200 ms, the slow one for the rest), with no
// timer lock held. A timer is periodic or one-shot, and runs at least every
// 20 ms. An object with timers of both classes gets callbacks from both
// threads and guards its own state.
//
// Destruction stops every timer of the object and waits until a callback of it
// that is running on another thread has returned. Since a derived part is gone
// by the time this base is destroyed, a class whose callbacks may still run
// while it is destroyed calls timerStopAll first thing in its own destructor.
#pragma once

#include <cstdint>

class TimerManager;

// The program's timer service, made on first use.
TimerManager& programTimers();

class TimerInterface {
public:
    // The default is evaluated where the object is made: the program's
    // service is made on first use.
    explicit TimerInterface(TimerManager& manager = programTimers());
    virtual ~TimerInterface();
    TimerInterface(const TimerInterface&) = delete;
    TimerInterface& operator=(const TimerInterface&) = delete;

    virtual void timerDone(int id) = 0;

    // Arms timer id, or re-arms it from now when it runs (also when it moves
    // between the fast and the slow thread).
    void timerStart(uint32_t ms, int oneShot, int id);
    // True when a timer was removed.
    bool timerStop(int id);
    bool isTimerRunning(int id);

protected:
    // Stops every timer of the object and waits for a running callback.
    void timerStopAll();
    // The time on the clock of the object's timers, in ms: what a wait
    // measured by them is measured against.
    uint64_t timerNow() const;

private:
    TimerManager& m_manager;
};
