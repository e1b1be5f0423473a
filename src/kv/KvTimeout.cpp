#include "kv/KvTimeout.h"

#include "kv/kvClock.h"

namespace {

uint64_t now()
{
    return static_cast<uint64_t>(kvCurrentTimeGet());
}

} // namespace

void KvTimeout::start()
{
    m_startMs = now();
    m_spanMs = c_noLimit;
    m_running = true;
}

void KvTimeout::startWithDuration(uint64_t ms)
{
    m_startMs = now();
    m_spanMs = ms;
    m_running = true;
}

bool KvTimeout::isExpired()
{
    if (!m_running || m_spanMs == c_noLimit)
        return false;
    if (now() - m_startMs < m_spanMs)
        return false;
    m_running = false;
    return true;
}

uint64_t KvTimeout::elapsed()
{
    return now() - m_startMs;
}
