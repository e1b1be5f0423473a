// One timer service thread: a list of armed timers and the loop that fires
// them. The thread sleeps until the earliest due time, at once when a timer is
// armed, and at most a second. Every due timer fires before the thread sleeps
// again, each callback with the list unlocked; after a periodic timer fired it
// moves to the head of the list, so among timers due together the ones behind
// it get the next turn.
//
// The list is kept as a ring of slots in list order, read from a head slot,
// with holes where entries left (a bitmap of the occupied slots finds the
// tail and the next entry). Making an entry the head moves nothing; an entry
// added at the tail takes the hole behind the tail, and when the tail has
// reached the head the ring is laid out afresh in list order, with room for
// as many again.
//
// Which entry fires comes from a 4-ary min-heap of the slots by due time and
// a bitmap of the slots found due: a step takes every entry due by now out of
// the heap into the bitmap and fires the first set bit from the head, in list
// order. When the heap's top is the only entry due, as it mostly is, it fires
// from the top and sinks with its next due time, with no bitmap at all. Every
// step is log(timers) at most, and the heap's top is the next sleep.
//
// An index from (target, id) to slot finds an entry for a start, a stop or a
// question in constant time; a relayout renames the slots it holds.
//
// The earliest due time is also published outside the lock, so that a step
// with nothing due and the next sleep cost a clock read and no lock: it only
// ever falls under the list lock, which arming follows with a wake-up of the
// loop. The callback in progress is published the same way; the
// callback-state mutex is taken only when a stop waits for it.
//
// Lock order: the TimerManager's arm lock, then the list mutex, then the
// callback-state mutex. No lock is held during a callback.
#pragma once

#include "base/GfAlloc.h"
#include "base/SlotBits.h"
#include "kv/KvLockPtr.h"
#include "kv/KvMutex.h"
#include "kv/kvThread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>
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
    // Nothing due costs a clock read (none without timers) and no lock.
    bool fireNext()
    {
        const uint64_t earliest = m_earliest.load(std::memory_order_acquire);
        if (earliest == c_noEntry)
            return false;
        const uint64_t now = m_clock();
        return earliest <= now && fireDue(now);
    }
    // How long the loop sleeps after a step that fired nothing.
    uint64_t nextWait()
    {
        const uint64_t earliest = m_earliest.load(std::memory_order_acquire);
        if (earliest == c_noEntry)
            return c_longestSleep;
        const uint64_t now = m_clock();
        const uint64_t next = std::min(now + c_longestSleep, earliest);
        return next > now ? next - now : 0;
    }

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
    static constexpr uint64_t c_noEntry = UINT64_MAX;

    // fireNext's step once a timer may be due at now.
    bool fireDue(uint64_t now);
    // The list mutex held for a scope, reported at line of the list's file.
    KvMutexLocker lockList(int line, const char* description);
    // The slot of (target, id), or c_none.
    uint32_t find(TimerInterface* target, int id) const;
    void logRemoved(const char* function, const EntryList& removed);

    // The ring (the list mutex held).
    uint32_t ringSize() const { return static_cast<uint32_t>(m_slots.size()); }
    // m_earliest from the heap and the due bitmap, after any change of them.
    void publishEarliest();
    // The slot to fire at now, the first due in list order; c_none.
    uint32_t takeDue(uint64_t now);
    // The heap of slots by due time (m_slots[slot].due).
    void heapPush(uint32_t slot);
    void heapRemove(uint32_t slot);
    void heapSiftUp(uint32_t at);
    void heapSiftDown(uint32_t at);
    // Out of the heap or the due bitmap, wherever the slot is.
    void unschedule(uint32_t slot);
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
    SlotBits m_occupied;
    SlotBits m_due; // out of the heap, due by the last step's time
    struct HeapItem {
        uint64_t due;
        uint32_t slot;
    };
    std::vector<HeapItem, GfAlloc<HeapItem>> m_heap;
    std::vector<uint32_t, GfAlloc<uint32_t>> m_heapAt; // per slot: its heap index, or c_none
    struct Key {
        TimerInterface* target;
        int32_t id;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const
        {
            // Targets are aligned objects and ids small numbers: mixed so that
            // neither the pointer's low zero bits nor runs of ids cluster.
            uint64_t h
                = reinterpret_cast<uintptr_t>(k.target) ^ (static_cast<uint64_t>(static_cast<uint32_t>(k.id)) << 32);
            h ^= h >> 29;
            h *= 0xbf58476d1ce4e5b9ULL;
            h ^= h >> 32;
            return static_cast<size_t>(h);
        }
    };
    std::unordered_map<Key, uint32_t, KeyHash, std::equal_to<Key>, GfAlloc<std::pair<const Key, uint32_t>>> m_index;
    uint32_t m_head = 0;
    uint32_t m_count = 0;
    // The earliest due time: 0 while the due bitmap holds any, c_noEntry
    // without entries; written under the list mutex.
    std::atomic<uint64_t> m_earliest { c_noEntry };
    KvSemPtr m_wake;
    KvMutexPtr m_mutex;
    // Counted under the list mutex, read by anyone.
    std::atomic<uint32_t> m_fired { 0 };
    std::atomic<uint32_t> m_late { 0 };

    // The target whose callback runs now, so that its destruction can wait: set
    // by the firing thread (the thread first), read by a waiter, which counts
    // itself in m_waiters under m_callbackMutex before it reads. The firing
    // thread clears m_current and then takes the mutex to notify only when it
    // sees a waiter; both sides' store-then-load is sequentially consistent,
    // so one of them sees the other.
    std::mutex m_callbackMutex;
    std::condition_variable m_callbackDone;
    std::atomic<TimerInterface*> m_current { nullptr };
    std::atomic<pthread_t> m_currentThread {};
    std::atomic<int> m_waiters { 0 };
};
