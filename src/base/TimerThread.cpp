#include "base/TimerThread.h"

#include "base/Logger.h"
#include "base/ThreadInfo.h"
#include "base/TimerInterface.h"
#include "kv/KvMutex.h"
#include "kv/KvSem.h"
#include "kv/kvClock.h"
#include "kv/kvTask.h"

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

TimerThread::EntryList::iterator TimerThread::find(TimerInterface* target, int id)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->target == target && it->id == id)
            return it;
    return m_entries.end();
}

void TimerThread::timerStart(uint32_t ms, int oneShot, TimerInterface* target, int id)
{
    lock(121, kvTaskNameGet());
    auto it = find(target, id);
    if (it == m_entries.end())
        it = m_entries.emplace(m_entries.end());
    else
        m_entries.splice(m_entries.end(), m_entries, it);
    it->target = target;
    it->period = ms < c_minimumPeriod ? c_minimumPeriod : ms;
    it->id = id;
    it->oneShot = oneShot;
    it->due = m_clock() + it->period;
    unlock();
    // The loop recomputes its sleep.
    kvSemGive(m_wake.get());
}

bool TimerThread::timerStop(TimerInterface* target, int id)
{
    lock(198, kvTaskNameGet());
    auto it = find(target, id);
    bool found = it != m_entries.end();
    if (found)
        m_entries.erase(it);
    unlock();
    return found;
}

bool TimerThread::isTimerRunning(TimerInterface* target, int id)
{
    lock(305, kvTaskNameGet());
    bool found = find(target, id) != m_entries.end();
    unlock();
    return found;
}

bool TimerThread::findEntry(TimerInterface* target, int id, TimerEntry* out)
{
    lock(305, kvTaskNameGet());
    auto it = find(target, id);
    bool found = it != m_entries.end();
    if (found && out)
        *out = *it;
    unlock();
    return found;
}

int TimerThread::size()
{
    lock(442, kvTaskNameGet());
    int n = static_cast<int>(m_entries.size());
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
    lock(233, kvTaskNameGet());
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        auto next = std::next(it);
        if (it->target == target)
            removed.splice(removed.end(), m_entries, it);
        it = next;
    }
    unlock();
    logRemoved("timerStopAll", removed);
    return static_cast<int>(removed.size());
}

int TimerThread::timerStopAllForAllInterfaces()
{
    EntryList removed;
    lock(267, kvTaskNameGet());
    removed.swap(m_entries);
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
    auto it = m_entries.begin();
    while (it != m_entries.end() && it->due > now)
        ++it;
    if (it == m_entries.end()) {
        unlock();
        return false;
    }
    TimerInterface* target = it->target;
    int id = it->id;
    if (it->oneShot) {
        m_entries.erase(it);
    } else {
        it->due += it->period;
        if (it->due <= now) {
            it->due = now + c_minimumPeriod;
            ++m_late;
        }
        // The fired timer to the head, the ones before it behind the tail.
        m_entries.splice(m_entries.end(), m_entries, m_entries.begin(), it);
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
    for (const TimerEntry& e : m_entries)
        if (e.due < next)
            next = e.due;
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
