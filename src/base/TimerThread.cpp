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
// The function a wait for the list mutex reports, whoever takes it.
constexpr const char* c_lockFunction = "void TimerThread::lock(int, const char*)";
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

KvMutexLocker TimerThread::lockList(int line, const char* description)
{
    return KvMutexLocker(m_mutex.get(), c_lockFile, line, c_lockFunction, description);
}

void TimerThread::publishEarliest()
{
    uint64_t earliest = c_noEntry;
    if (!m_due.empty())
        earliest = 0;
    else if (!m_heap.empty())
        earliest = m_heap[0].due;
    m_earliest.store(earliest, std::memory_order_release);
}

void TimerThread::heapSiftUp(uint32_t at)
{
    const HeapItem item = m_heap[at];
    while (at > 0) {
        const uint32_t parent = (at - 1) / 4;
        if (m_heap[parent].due <= item.due)
            break;
        const HeapItem moved = m_heap[parent];
        m_heap[at] = moved;
        m_heapAt[moved.slot] = at;
        at = parent;
    }
    m_heap[at] = item;
    m_heapAt[item.slot] = at;
}

void TimerThread::heapSiftDown(uint32_t at)
{
    const HeapItem item = m_heap[at];
    const uint32_t size = static_cast<uint32_t>(m_heap.size());
    for (;;) {
        const uint32_t first = 4 * at + 1;
        if (first >= size)
            break;
        // The least of the children, without branches on their order: of
        // four, as two pairs and then their winners, so that each step waits
        // on two comparisons in a row rather than three.
        uint32_t least = first;
        uint64_t leastDue = m_heap[first].due;
        if (first + 4 <= size) {
            const uint64_t d0 = leastDue, d1 = m_heap[first + 1].due;
            const uint64_t d2 = m_heap[first + 2].due, d3 = m_heap[first + 3].due;
            const bool firstPair = d1 < d0, secondPair = d3 < d2;
            const uint32_t a = firstPair ? first + 1 : first, b = secondPair ? first + 3 : first + 2;
            const uint64_t da = firstPair ? d1 : d0, db = secondPair ? d3 : d2;
            const bool second = db < da;
            least = second ? b : a;
            leastDue = second ? db : da;
        } else {
            for (uint32_t child = first + 1; child < size; ++child) {
                const uint64_t due = m_heap[child].due;
                const bool less = due < leastDue;
                least = less ? child : least;
                leastDue = less ? due : leastDue;
            }
        }
        if (leastDue >= item.due)
            break;
        // The moved item's slot from where it was read, not from where it was
        // written: a narrow load of a wide store that just happened stalls.
        const HeapItem moved = m_heap[least];
        m_heap[at] = moved;
        m_heapAt[moved.slot] = at;
        at = least;
    }
    m_heap[at] = item;
    m_heapAt[item.slot] = at;
}

void TimerThread::heapPush(uint32_t slot)
{
    m_heap.push_back({ m_slots[slot].due, slot });
    heapSiftUp(static_cast<uint32_t>(m_heap.size() - 1));
}

void TimerThread::heapRemove(uint32_t slot)
{
    const uint32_t at = m_heapAt[slot];
    m_heapAt[slot] = c_none;
    const HeapItem last = m_heap.back();
    m_heap.pop_back();
    if (at == m_heap.size())
        return;
    // The last item into the gap, then up or down to its place.
    m_heap[at] = last;
    m_heapAt[last.slot] = at;
    if (at > 0 && m_heap[(at - 1) / 4].due > last.due)
        heapSiftUp(at);
    else
        heapSiftDown(at);
}

void TimerThread::unschedule(uint32_t slot)
{
    if (m_heapAt[slot] != c_none)
        heapRemove(slot);
    else
        m_due.clear(slot);
}

uint32_t TimerThread::takeDue(uint64_t now)
{
    if (m_due.empty()) {
        if (m_heap.empty() || m_heap[0].due > now)
            return c_none;
        // The top alone due: nothing else to order it against.
        const uint32_t last = std::min<uint32_t>(5, static_cast<uint32_t>(m_heap.size()));
        bool alone = true;
        for (uint32_t child = 1; child < last; ++child)
            alone = alone && m_heap[child].due > now;
        if (alone)
            return m_heap[0].slot;
    }
    while (!m_heap.empty() && m_heap[0].due <= now) {
        const uint32_t slot = m_heap[0].slot;
        heapRemove(slot);
        m_due.set(slot);
    }
    return m_due.nextInRing(m_head);
}

template <class Fn> void TimerThread::forEachInOrder(Fn&& fn) const
{
    const uint32_t n = ringSize();
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t slot = (m_head + i) & (n - 1);
        if (m_occupied.test(slot))
            fn(m_slots[slot], slot);
    }
}

void TimerThread::relayout(uint32_t room)
{
    uint32_t n = 8;
    while (n < 2 * room)
        n *= 2;
    std::vector<TimerEntry, GfAlloc<TimerEntry>> slots(n);
    std::vector<uint32_t, GfAlloc<uint32_t>> moved(ringSize(), c_none);
    uint32_t count = 0;
    forEachInOrder([&](const TimerEntry& e, uint32_t slot) {
        moved[slot] = count;
        slots[count++] = e;
    });
    SlotBits due;
    due.reset(n);
    for (uint32_t slot = 0; slot < ringSize(); ++slot)
        if (m_due.test(slot))
            due.set(moved[slot]);
    m_slots.swap(slots);
    m_due = std::move(due);
    m_occupied.reset(n);
    for (uint32_t i = 0; i < count; ++i)
        m_occupied.set(i);
    for (auto& named : m_index)
        named.second = moved[named.second];
    // The heap keeps its order; its items name the new slots.
    m_heapAt.assign(n, c_none);
    for (uint32_t at = 0; at < m_heap.size(); ++at) {
        m_heap[at].slot = moved[m_heap[at].slot];
        m_heapAt[m_heap[at].slot] = at;
    }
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
        uint32_t tail = m_occupied.lastBefore(m_head);
        if (tail == SlotBits::c_none)
            tail = m_occupied.lastBefore(ringSize());
        slot = (tail + 1) & (ringSize() - 1);
        if (slot == m_head) {
            relayout(m_count + 1);
            slot = m_count;
        }
    }
    m_slots[slot] = entry;
    m_occupied.set(slot);
    m_index[Key { entry.target, entry.id }] = slot;
    heapPush(slot);
    ++m_count;
    return slot;
}

void TimerThread::removeSlot(uint32_t slot)
{
    unschedule(slot);
    m_occupied.clear(slot);
    m_index.erase(Key { m_slots[slot].target, m_slots[slot].id });
    m_slots[slot] = TimerEntry();
    if (--m_count == 0) {
        m_head = 0;
        return;
    }
    if (slot == m_head)
        m_head = m_occupied.nextInRing(m_head);
}

uint32_t TimerThread::find(TimerInterface* target, int id) const
{
    const auto at = m_index.find(Key { target, id });
    return at == m_index.end() ? c_none : at->second;
}

void TimerThread::timerStart(uint32_t ms, int oneShot, TimerInterface* target, int id)
{
    KvMutexLocker held = lockList(121, kvTaskNameGet());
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
    publishEarliest();
    held.unlock();
    // The loop recomputes its sleep.
    kvSemGive(m_wake.get());
}

bool TimerThread::timerStop(TimerInterface* target, int id)
{
    KvMutexLocker held = lockList(198, kvTaskNameGet());
    uint32_t slot = find(target, id);
    bool found = slot != c_none;
    if (found) {
        removeSlot(slot);
        publishEarliest();
    }
    return found;
}

bool TimerThread::isTimerRunning(TimerInterface* target, int id)
{
    KvMutexLocker held = lockList(305, kvTaskNameGet());
    bool found = find(target, id) != c_none;
    return found;
}

bool TimerThread::findEntry(TimerInterface* target, int id, TimerEntry* out)
{
    KvMutexLocker held = lockList(305, kvTaskNameGet());
    uint32_t slot = find(target, id);
    bool found = slot != c_none;
    if (found && out)
        *out = m_slots[slot];
    return found;
}

int TimerThread::size()
{
    KvMutexLocker held = lockList(442, kvTaskNameGet());
    int n = static_cast<int>(m_count);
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
    KvMutexLocker held = lockList(233, kvTaskNameGet());
    forEachInOrder([&](const TimerEntry& e, uint32_t slot) {
        if (e.target == target) {
            removed.push_back(e);
            slots.push_back(slot);
        }
    });
    for (uint32_t slot : slots)
        removeSlot(slot);
    publishEarliest();
    held.unlock();
    logRemoved("timerStopAll", removed);
    return static_cast<int>(removed.size());
}

int TimerThread::timerStopAllForAllInterfaces()
{
    EntryList removed;
    KvMutexLocker held = lockList(267, kvTaskNameGet());
    forEachInOrder([&](const TimerEntry& e, uint32_t) { removed.push_back(e); });
    m_slots.clear();
    m_occupied.reset(0);
    m_due.reset(0);
    m_heap.clear();
    m_heapAt.clear();
    m_index.clear();
    m_head = 0;
    m_count = 0;
    publishEarliest();
    held.unlock();
    logRemoved("timerStopAllForAllInterfaces", removed);
    return static_cast<int>(removed.size());
}

bool TimerThread::waitForCallback(TimerInterface* target)
{
    std::unique_lock<std::mutex> lock(m_callbackMutex);
    m_waiters.fetch_add(1);
    bool waited = false;
    if (m_current.load() == target && !pthread_equal(m_currentThread.load(), pthread_self())) {
        m_callbackDone.wait(lock, [&] { return m_current.load() != target; });
        waited = true;
    }
    m_waiters.fetch_sub(1);
    return waited;
}

bool TimerThread::fireDue(uint64_t now)
{
    KvMutexLocker held = lockList(354, "1st");
    const uint32_t slot = takeDue(now);
    if (slot == c_none) {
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
            m_late.store(m_late.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        }
        // Down the heap from where it is, or back into it from the due bitmap.
        if (m_heapAt[slot] != c_none) {
            m_heap[m_heapAt[slot]].due = it.due;
            heapSiftDown(m_heapAt[slot]);
        } else {
            m_due.clear(slot);
            heapPush(slot);
        }
        // The fired timer to the head, the ones before it behind the tail.
        m_head = slot;
    }
    publishEarliest();
    m_fired.store(m_fired.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    // The unlock orders these before any stop that finds the entry gone.
    m_currentThread.store(pthread_self(), std::memory_order_relaxed);
    m_current.store(target, std::memory_order_relaxed);
    held.unlock();

    target->timerDone(id);

    m_current.store(nullptr);
    if (m_waiters.load() != 0) {
        // The waiter is either before its check, which sees the null, or asleep.
        {
            std::lock_guard<std::mutex> guard(m_callbackMutex);
        }
        m_callbackDone.notify_all();
    }
    return true;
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
    KvMutexLocker held = lockList(520, kvTaskNameGet());
    *fired = m_fired.exchange(0);
    *late = m_late.exchange(0);
}
