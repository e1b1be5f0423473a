#include "base/TimerManager.h"

#include "base/Logger.h"

TimerManager* TimerManager::_instance = nullptr;

TimerManager* TimerManager::instance()
{
    // Kept to the end of the process: its threads may fire until then.
    static TimerManager* const manager = _instance = new TimerManager();
    return manager;
}

TimerManager::TimerManager(TimerThread::Clock clock)
    : m_slow(TimerThread::Slow, clock)
    , m_fast(TimerThread::Fast, clock)
    , m_clock(clock)
{
}

TimerManager::~TimerManager()
{
    // Both loops end before either thread object goes: a callback on one may
    // still arm a timer on the other.
    m_fast.stop();
    m_slow.stop();
}

void TimerManager::timerStart(uint32_t ms, int oneShot, TimerInterface* target, int id)
{
    // The class follows the requested period, before the 20 ms minimum.
    bool fast = ms < c_fastLimit;
    std::lock_guard<std::mutex> lock(m_armMutex);
    (fast ? m_slow : m_fast).timerStop(target, id);
    (fast ? m_fast : m_slow).timerStart(ms, oneShot, target, id);
}

bool TimerManager::timerStop(TimerInterface* target, int id)
{
    std::lock_guard<std::mutex> lock(m_armMutex);
    bool fast = m_fast.timerStop(target, id);
    bool slow = m_slow.timerStop(target, id);
    return fast || slow;
}

bool TimerManager::isTimerRunning(TimerInterface* target, int id)
{
    return m_fast.isTimerRunning(target, id) || m_slow.isTimerRunning(target, id);
}

int TimerManager::timerStopAll(TimerInterface* target)
{
    auto removeAll = [&] {
        std::lock_guard<std::mutex> lock(m_armMutex);
        return m_fast.timerStopAll(target) + m_slow.timerStopAll(target);
    };
    int n = removeAll();
    // A callback that ran meanwhile may have armed its timers again.
    for (;;) {
        bool waitedFast = m_fast.waitForCallback(target);
        bool waitedSlow = m_slow.waitForCallback(target);
        if (!waitedFast && !waitedSlow)
            return n;
        n += removeAll();
    }
}

int TimerManager::timerStopAllForAllInterfaces()
{
    std::lock_guard<std::mutex> lock(m_armMutex);
    return m_fast.timerStopAllForAllInterfaces() + m_slow.timerStopAllForAllInterfaces();
}

void TimerManager::startThreads()
{
    m_fast.start();
    m_slow.start();
}

void TimerManager::printStats()
{
    uint64_t now = m_clock();
    if (now <= m_nextStats)
        return;
    m_nextStats = now + c_statsInterval;
    Logger* log = Logger::Instance();
    log->Print("TimerManager stats");
    uint32_t fired, late;
    log->Print("Fast Thread size=%d", m_fast.size());
    m_fast.takeCounters(&fired, &late);
    log->Print("usage=%d per sec late=%d", static_cast<int>(fired / 10), static_cast<int>(late));
    log->Print("Slow Thread size=%d", m_slow.size());
    m_slow.takeCounters(&fired, &late);
    log->Print("usage=%d per sec late=%d", static_cast<int>(fired / 10), static_cast<int>(late));
}
