// The timer thread behind PhalTimerClient (FIXME: interim, see there). Timers
// are kept in one list under one mutex; callbacks run outside it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

class PhalTimerClient;

class PhalTimerService {
public:
    static PhalTimerService& instance();

    void start(PhalTimerClient* target, unsigned long ms, bool oneShot, int id);
    bool stop(PhalTimerClient* target, int id);
    bool isRunning(const PhalTimerClient* target, int id);
    // Removes every timer of the target and waits until no callback of it runs
    // on another thread.
    void stopAll(PhalTimerClient* target);

    // Tests: with the manual clock on, time stands still until advance(), which
    // fires every timer that falls due on the calling thread, in due order.
    void setManualClock(bool manual);
    void advance(int64_t ms);
    int64_t now();

private:
    struct Entry {
        PhalTimerClient* target;
        int id;
        bool oneShot;
        int64_t period;
        int64_t due;
    };

    PhalTimerService() = default;
    ~PhalTimerService();
    int64_t nowLocked() const;
    // Takes the earliest entry due at or before limit off the list (a periodic
    // one is re-armed) and marks its target as running; false when none.
    bool takeDue(int64_t limit, Entry& fired);
    void fire(std::unique_lock<std::mutex>& lock, const Entry& fired);
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::list<Entry> m_entries;
    std::thread m_thread;
    bool m_stopping = false;
    bool m_manual = false;
    int64_t m_manualNow = 0;
    // The target whose callback runs now, and the thread running it.
    PhalTimerClient* m_running = nullptr;
    std::thread::id m_runningThread;
};
