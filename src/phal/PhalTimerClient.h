// Timed objects of the platform (the non-volatile store's delayed EEPROM write,
// the sleep manager's standby timers) arm numbered one-shot or periodic timers
// and get timerDone(id) on a timer thread, outside every timer lock.
//
// FIXME: interim stand-in for the timer service's TimerInterface, with the same
// operations; the classes switch their base once the service lands. Until then
// PhalTimerService runs the timers on one thread of its own, or, for tests, on
// a manual clock that only advance() moves.
#pragma once

class PhalTimerClient {
public:
    PhalTimerClient() = default;
    // Stops every timer of the object and waits for a callback of it that
    // another thread is running.
    virtual ~PhalTimerClient();
    PhalTimerClient(const PhalTimerClient&) = delete;
    PhalTimerClient& operator=(const PhalTimerClient&) = delete;

    virtual void timerDone(int id) = 0;

    // Re-arming a running id restarts it from now.
    void timerStart(unsigned long ms, int oneShot, int id);
    bool timerStop(int id);
    bool isTimerRunning(int id) const;

protected:
    // For destructors of subclasses whose timerDone uses their own members:
    // by the time the base destructor runs, those members are gone.
    void timerStopAll();
};
