// The program's timer service: a fast TimerThread for periods below 200 ms and
// a slow one for the rest. Any thread may arm, stop and query timers; each
// (object, id) is armed in one of the two threads at most, so re-arming it with
// a period of the other class moves it. Both threads start together at
// start-up; timers armed before that fire once they run.
#pragma once

#include "base/TimerThread.h"

#include <cstdint>
#include <mutex>

class TimerManager {
public:
    static constexpr uint32_t c_fastLimit = 200;
    static constexpr uint64_t c_statsInterval = 10000;

    // The program's manager, made on first use.
    static TimerManager* instance();
    // A manager of its own (tests): threads on the given clock.
    explicit TimerManager(TimerThread::Clock clock = TimerThread::systemClock);
    virtual ~TimerManager();
    TimerManager(const TimerManager&) = delete;
    TimerManager& operator=(const TimerManager&) = delete;

    void timerStart(uint32_t ms, int oneShot, TimerInterface* target, int id);
    bool timerStop(TimerInterface* target, int id);
    bool isTimerRunning(TimerInterface* target, int id);
    // Every timer of target, waiting for a callback of it that runs on a
    // timer thread other than the caller's; returns how many were removed.
    int timerStopAll(TimerInterface* target);
    // When the event loop has ended.
    int timerStopAllForAllInterfaces();
    void startThreads();
    // The statistics, at most every 10 s.
    void printStats();

    // The time on the clock of this manager's timers, in ms.
    uint64_t now() const { return m_clock(); }

    TimerThread& fastThread() { return m_fast; }
    TimerThread& slowThread() { return m_slow; }

    static TimerManager* _instance;

private:
    TimerThread m_slow;
    TimerThread m_fast;
    uint64_t m_nextStats = 0;
    TimerThread::Clock m_clock;
    // Makes "remove from one thread, arm in the other" one step.
    std::mutex m_armMutex;
};
