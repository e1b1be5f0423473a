#include "base/TimerInterface.h"

#include "base/TimerManager.h"

TimerManager& programTimers()
{
    return *TimerManager::instance();
}

TimerInterface::TimerInterface(TimerManager& manager)
    : m_manager(manager)
{
}

TimerInterface::~TimerInterface()
{
    m_manager.timerStopAll(this);
}

void TimerInterface::timerStart(uint32_t ms, int oneShot, int id)
{
    m_manager.timerStart(ms, oneShot, this, id);
}

bool TimerInterface::timerStop(int id)
{
    return m_manager.timerStop(this, id);
}

bool TimerInterface::isTimerRunning(int id)
{
    return m_manager.isTimerRunning(this, id);
}

void TimerInterface::timerStopAll()
{
    m_manager.timerStopAll(this);
}

uint64_t TimerInterface::timerNow() const
{
    return m_manager.now();
}
