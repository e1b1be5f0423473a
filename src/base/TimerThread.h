// One timer service thread: a list of armed timers and the loop that fires
// them. The thread sleeps until the earliest due time, at once when a timer is
// armed, and at most a second. Every due timer fires before the thread sleeps
// again, each callback with the list unlocked; after a periodic timer fired it
// moves to the head of the list, so among timers due together the ones behind
// it get the next turn.
//
// The list is kept as a ring of slots in list order, read from a head slot,
// with holes where entries left; a tree of the earliest due time over the
// slots finds the first due entry after the head, and the next sleep, in
// log(slots) steps instead of a walk of every timer. Making an entry the head
// moves nothing; an entry added at the tail takes the hole behind the tail,
// and when the tail has reached the head the ring is laid out afresh in list
// order, with room for as many again.
//
// Lock order: the TimerManager's arm lock, then the list mutex, then the
// callback-state mutex. No lock is held during a callback.
#pragma once

#include "base/GfAlloc.h"
#include "kv/KvLockPtr.h"
#include "kv/kvThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

class TimerInterface;
struct KvMutex;
struct KvSem;

struct TimerEntry {
    TimerInterface* target = nullptr;
    uint32_t period = 0; // ms
    int32_t id = 0;
    int32_t oneShot = 0;
    uint64_t due = 0; // ms of the thread's clock
};

class TimerThread {
public:
    enum Kind { Fast = 1, Slow = 2 };
    enum State { Running = 0, StopRequested = 1, Stopped = 2 };
    static constexpr uint32_t c_minimumPeriod = 20;
    static constexpr uint64_t c_longestSleep = 1000;

    // Milliseconds, never decreasing.
    using Clock = uint64_t (*)();
    static uint64_t systemClock();

    explicit TimerThread(int kind, Clock clock = systemClock);
    // Stops the thread and frees every entry.
    virtual ~TimerThread();
    TimerThread(const TimerThread&) = delete;
    TimerThread& operator=(const TimerThread&) = delete;

    void timerStart(uint32_t ms, int oneShot, TimerInterface* target, int id);
    bool timerStop(TimerInterface* target, int id);
    bool isTimerRunning(TimerInterface* target, int id);
    // Remove entries and return how many.
    int timerStopAll(TimerInterface* target);
    int timerStopAllForAllInterfaces();
    // Waits while a callback of target runs on this thread (not when called
    // from that callback itself); true when it had to wait.
    bool waitForCallback(TimerInterface* target);

    void start();
    void stop();
    void run();

    // One step of the loop: fires the first due timer; false when none is due.
    bool fireNext();
    // How long the loop sleeps after a step that fired nothing.
    uint64_t nextWait();

    int getKind() const { return m_kind; }
    int getState() const { return m_state.load(); }
    KvTid getTid() const { return m_tid; }
    int size();
    // The entry of (target, id); false when there is none.
    bool findEntry(TimerInterface* target, int id, TimerEntry* out);
    uint32_t firedCount() const { return m_fired.load(); }
    uint32_t lateCount() const { return m_late.load(); }
    // The statistics' counters back to 0; returns both as they were.
    void takeCounters(uint32_t* fired, uint32_t* late);

private:
    using EntryList = std::list<TimerEntry, GfAlloc<TimerEntry>>;
    static constexpr uint32_t c_none = UINT32_MAX;
    static constexpr uint64_t c_noEntry = UINT64_MAX; // the due time of a hole

    void lock(int line, const char* description);
    void unlock();
    // The slot of (target, id), or c_none.
    uint32_t find(TimerInterface* target, int id) const;
    void logRemoved(const char* function, const EntryList& removed);

    // The ring (the list mutex held).
    uint32_t ringSize() const { return static_cast<uint32_t>(m_slots.size()); }
    void setDue(uint32_t slot, uint64_t due);
    // The first slot from low on, or the last in [low, high), whose due time
    // is at most limit; c_none.
    uint32_t firstFrom(uint32_t low, uint64_t limit) const;
    uint32_t lastAtMost(uint32_t low, uint32_t high, uint64_t limit) const;
    // The first slot in list order whose due time is at most limit; c_none.
    uint32_t firstFromHead(uint64_t limit) const;
    // A new entry at the tail of the list; its slot.
    uint32_t append(const TimerEntry& entry);
    void removeSlot(uint32_t slot);
    // Lays the entries out from slot 0 in list order, in a ring with room for
    // at least `room` entries.
    void relayout(uint32_t room);
    // fn(entry, slot) for every entry in list order.
    template <class Fn> void forEachInOrder(Fn&& fn) const;

    int m_kind;
    Clock m_clock;
    std::atomic<int> m_state { Running };
    KvTid m_tid = 0;
    std::vector<TimerEntry, GfAlloc<TimerEntry>> m_slots; // a power of two of them, or none
    // m_tree[1] is the earliest due time of all, m_tree[n + slot] the slot's
    // own (c_noEntry for a hole) for a ring of n slots.
    std::vector<uint64_t, GfAlloc<uint64_t>> m_tree;
    uint32_t m_head = 0;
    uint32_t m_count = 0;
    KvSemPtr m_wake;
    KvMutexPtr m_mutex;
    std::atomic<uint32_t> m_fired { 0 };
    std::atomic<uint32_t> m_late { 0 };

    // The target whose callback runs now, so that its destruction can wait.
    std::mutex m_callbackMutex;
    std::condition_variable m_callbackDone;
    TimerInterface* m_current = nullptr;
    pthread_t m_currentThread {};
};
