#include "base/TimerThread.h"

#include "base/Logger.h"
#include "base/ThreadInfo.h"
#include "base/TimerInterface.h"
#include "kv/KvMutex.h"
#include "kv/KvSem.h"
#include "kv/kvClock.h"
#include "kv/kvTask.h"

#include <algorithm>
#include <csignal>
#include <utility>

namespace {

constexpr const char* c_lockFile = "src/TimerThread";
constexpr const char* c_threadName = "TimerThread";

int StartTimerThreadThread(KvArg self, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg)
{
    reinterpret_cast<TimerThread*>(self)->run();
    return 1;
}

} // namespace

uint64_t TimerThread::systemClock()
{
    return static_cast<uint64_t>(kvCurrentTimeGet());
}

TimerThread::TimerThread(int kind, Clock clock)
    : m_kind(kind)
    , m_clock(clock)
    , m_wake(makeKvSem(0))
    , m_mutex(makeKvMutex())
{
}

TimerThread::~TimerThread()
{
    stop();
    // The loop uses this object until it has set the state: never free it
    // under a thread that overran the stop's grace.
    while (m_tid != 0 && m_state.load() != Stopped)
        kvTaskDelay(50);
}

void TimerThread::lock(int line, const char* description)
{
    kvMutexLock(m_mutex.get(), -1, c_lockFile, line, __PRETTY_FUNCTION__, description);
}

void TimerThread::unlock()
{
    kvMutexUnlock(m_mutex.get());
}

void TimerThread::setDue(uint32_t slot, uint64_t due)
{
    const uint32_t n = ringSize();
    uint32_t node = n + slot;
    m_tree[node] = due;
    // Up while the minimum changes: above that node nothing does.
    for (node /= 2; node >= 1; node /= 2) {
        const uint64_t least = std::min(m_tree[2 * node], m_tree[2 * node + 1]);
        if (m_tree[node] == least)
            break;
        m_tree[node] = least;
    }
}

uint32_t TimerThread::lastAtMost(uint32_t low, uint32_t high, uint64_t limit) const
{
    const uint32_t n = ringSize();
    if (low >= high || m_tree[1] > limit)
        return c_none;
    // Down from the root, into the right half first, skipping every subtree
    // that lies outside the range or whose earliest due time is above the limit.
    struct Step {
        uint32_t node, from, to;
    };
    Step stack[2 * 32 + 2];
    int depth = 0;
    stack[depth++] = { 1, 0, n };
    while (depth > 0) {
        Step s = stack[--depth];
        if (s.to <= low || s.from >= high || m_tree[s.node] > limit)
            continue;
        if (s.to - s.from == 1)
            return s.from;
        const uint32_t mid = s.from + (s.to - s.from) / 2;
        stack[depth++] = { 2 * s.node, s.from, mid };
        stack[depth++] = { 2 * s.node + 1, mid, s.to };
    }
    return c_none;
}

uint32_t TimerThread::firstFrom(uint32_t low, uint64_t limit) const
{
    const uint32_t n = ringSize();
    uint32_t node = n + low;
    if (m_tree[node] > limit) {
        // Up to the nearest subtree to the right that holds a match...
        do {
            while (node & 1)
                node >>= 1; // the root is node 1, so a climb past it ends at 0
            if (node == 0)
                return c_none;
            ++node;
        } while (m_tree[node] > limit);
        // ...and down to its first match.
        while (node < n)
            node = m_tree[2 * node] <= limit ? 2 * node : 2 * node + 1;
    }
    return node - n;
}

uint32_t TimerThread::firstFromHead(uint64_t limit) const
{
    if (m_tree[1] > limit)
        return c_none;
    // No match from the head on means any match lies before it.
    uint32_t slot = firstFrom(m_head, limit);
    return slot != c_none ? slot : firstFrom(0, limit);
}

template <class Fn> void TimerThread::forEachInOrder(Fn&& fn) const
{
    const uint32_t n = ringSize();
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t slot = (m_head + i) & (n - 1);
        if (m_tree[n + slot] != c_noEntry)
            fn(m_slots[slot], slot);
    }
}

void TimerThread::relayout(uint32_t room)
{
    uint32_t n = 8;
    while (n < 2 * room)
        n *= 2;
    std::vector<TimerEntry, GfAlloc<TimerEntry>> slots(n);
    uint32_t count = 0;
    forEachInOrder([&](const TimerEntry& e, uint32_t) { slots[count++] = e; });
    m_slots.swap(slots);
    m_tree.assign(2 * n, c_noEntry);
    for (uint32_t i = 0; i < count; ++i)
        m_tree[n + i] = m_slots[i].due;
    for (uint32_t node = n - 1; node >= 1; --node)
        m_tree[node] = std::min(m_tree[2 * node], m_tree[2 * node + 1]);
    m_head = 0;
}

uint32_t TimerThread::append(const TimerEntry& entry)
{
    uint32_t slot = 0;
    if (m_count == 0) {
        if (ringSize() == 0)
            relayout(1);
        m_head = 0;
    } else {
        // The hole behind the tail, the last entry before the head in the ring.
        uint32_t tail = lastAtMost(0, m_head, c_noEntry - 1);
        if (tail == c_none)
            tail = lastAtMost(m_head, ringSize(), c_noEntry - 1);
        slot = (tail + 1) & (ringSize() - 1);
        if (slot == m_head) {
            relayout(m_count + 1);
            slot = m_count;
        }
    }
    m_slots[slot] = entry;
    setDue(slot, entry.due);
    ++m_count;
    return slot;
}

void TimerThread::removeSlot(uint32_t slot)
{
    setDue(slot, c_noEntry);
    m_slots[slot] = TimerEntry();
    if (--m_count == 0) {
        m_head = 0;
        return;
    }
    if (slot == m_head)
        m_head = firstFromHead(c_noEntry - 1);
}

uint32_t TimerThread::find(TimerInterface* target, int id) const
{
    const uint32_t n = ringSize();
    for (uint32_t slot = 0; slot < n; ++slot)
        if (m_tree[n + slot] != c_noEntry && m_slots[slot].target == target && m_slots[slot].id == id)
            return slot;
    return c_none;
}

void TimerThread::timerStart(uint32_t ms, int oneShot, TimerInterface* target, int id)
{
    lock(121, kvTaskNameGet());
    // An armed timer moves to the tail, as a new one goes there.
    uint32_t slot = find(target, id);
    if (slot != c_none)
        removeSlot(slot);
    TimerEntry entry;
    entry.target = target;
    entry.period = ms < c_minimumPeriod ? c_minimumPeriod : ms;
    entry.id = id;
    entry.oneShot = oneShot;
    entry.due = m_clock() + entry.period;
    append(entry);
    unlock();
    // The loop recomputes its sleep.
    kvSemGive(m_wake.get());
}

bool TimerThread::timerStop(TimerInterface* target, int id)
{
    lock(198, kvTaskNameGet());
    uint32_t slot = find(target, id);
    bool found = slot != c_none;
    if (found)
        removeSlot(slot);
    unlock();
    return found;
}

bool TimerThread::isTimerRunning(TimerInterface* target, int id)
{
    lock(305, kvTaskNameGet());
    bool found = find(target, id) != c_none;
    unlock();
    return found;
}

bool TimerThread::findEntry(TimerInterface* target, int id, TimerEntry* out)
{
    lock(305, kvTaskNameGet());
    uint32_t slot = find(target, id);
    bool found = slot != c_none;
    if (found && out)
        *out = m_slots[slot];
    unlock();
    return found;
}

int TimerThread::size()
{
    lock(442, kvTaskNameGet());
    int n = static_cast<int>(m_count);
    unlock();
    return n;
}

void TimerThread::logRemoved(const char* function, const EntryList& removed)
{
    int n = 0;
    for (const TimerEntry& e : removed)
        Logger::Instance()->Print("TimerThread::%s numFound[%d]: Found match for ifc[%p], pTimer[%p], deleting...",
            function, n++, static_cast<void*>(e.target), static_cast<const void*>(&e));
}

int TimerThread::timerStopAll(TimerInterface* target)
{
    EntryList removed;
    std::vector<uint32_t> slots;
    lock(233, kvTaskNameGet());
    forEachInOrder([&](const TimerEntry& e, uint32_t slot) {
        if (e.target == target) {
            removed.push_back(e);
            slots.push_back(slot);
        }
    });
    for (uint32_t slot : slots)
        removeSlot(slot);
    unlock();
    logRemoved("timerStopAll", removed);
    return static_cast<int>(removed.size());
}

int TimerThread::timerStopAllForAllInterfaces()
{
    EntryList removed;
    lock(267, kvTaskNameGet());
    forEachInOrder([&](const TimerEntry& e, uint32_t) { removed.push_back(e); });
    m_slots.clear();
    m_tree.clear();
    m_head = 0;
    m_count = 0;
    unlock();
    logRemoved("timerStopAllForAllInterfaces", removed);
    return static_cast<int>(removed.size());
}

bool TimerThread::waitForCallback(TimerInterface* target)
{
    std::unique_lock<std::mutex> lock(m_callbackMutex);
    if (m_current != target || pthread_equal(m_currentThread, pthread_self()))
        return false;
    m_callbackDone.wait(lock, [&] { return m_current != target; });
    return true;
}

bool TimerThread::fireNext()
{
    lock(354, "1st");
    uint64_t now = m_clock();
    const uint32_t slot = m_count ? firstFromHead(now) : c_none;
    if (slot == c_none) {
        unlock();
        return false;
    }
    TimerEntry& it = m_slots[slot];
    TimerInterface* target = it.target;
    int id = it.id;
    if (it.oneShot) {
        removeSlot(slot);
    } else {
        it.due += it.period;
        if (it.due <= now) {
            it.due = now + c_minimumPeriod;
            ++m_late;
        }
        setDue(slot, it.due);
        // The fired timer to the head, the ones before it behind the tail.
        m_head = slot;
    }
    {
        std::lock_guard<std::mutex> guard(m_callbackMutex);
        m_current = target;
        m_currentThread = pthread_self();
    }
    unlock();

    ++m_fired;
    target->timerDone(id);

    {
        std::lock_guard<std::mutex> guard(m_callbackMutex);
        m_current = nullptr;
    }
    m_callbackDone.notify_all();
    return true;
}

uint64_t TimerThread::nextWait()
{
    lock(442, "2nd");
    uint64_t now = m_clock();
    uint64_t next = now + c_longestSleep;
    if (m_count && m_tree[1] < next)
        next = m_tree[1];
    unlock();
    return next > now ? next - now : 0;
}

void TimerThread::run()
{
    std::signal(SIGPIPE, SIG_IGN);
    while (m_state.load() != StopRequested) {
        while (fireNext() && m_state.load() != StopRequested) { }
        kvSemTake(m_wake.get(), static_cast<long>(nextWait()));
    }
    // The last touch of this object: the destructor may free it from now on.
    m_state.store(Stopped);
}

void TimerThread::start()
{
    if (m_tid != 0)
        return;
    KvTid tid = ThreadInfo::instance()->spawnThread(
        c_threadName, LogCat::Misc, StartTimerThreadThread, reinterpret_cast<KvArg>(this));
    if (tid == KV_NO_THREAD) {
        Logger::Instance()->Log(
            LogCat::Misc, LogLevel::Error, "TimerThread::start cannot spawn thread[%s]", c_threadName);
        return;
    }
    m_tid = tid;
}

void TimerThread::stop()
{
    int running = Running;
    if (m_tid == 0 || !m_state.compare_exchange_strong(running, StopRequested))
        return;
    kvSemGive(m_wake.get());
    for (int step = 0; step < 20 && m_state.load() != Stopped; ++step)
        kvTaskDelay(50);
}

void TimerThread::takeCounters(uint32_t* fired, uint32_t* late)
{
    *fired = m_fired.exchange(0);
    *late = m_late.exchange(0);
}
