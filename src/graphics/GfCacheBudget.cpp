/*
 * Each accessor takes the mutex for its one read or write, so a get followed by a set is not
 * atomic.
 */
#include "graphics/GfCacheBudget.h"

GfCacheBudget::GfCacheBudget()
    : m_mutex(makeKvMutex())
{
}

GfCacheBudget::~GfCacheBudget() { }

uint32_t GfCacheBudget::getMax() const
{
    KvMutexLocker lock(m_mutex.get());
    return m_max;
}

uint32_t GfCacheBudget::getUsed() const
{
    KvMutexLocker lock(m_mutex.get());
    return m_used;
}

void GfCacheBudget::setMax(uint32_t bytes)
{
    KvMutexLocker lock(m_mutex.get());
    m_max = bytes;
}

void GfCacheBudget::addUsed(int64_t delta)
{
    KvMutexLocker lock(m_mutex.get());
    // A negative delta gives bytes back: 100 used with -40 leaves 60.
    m_used = static_cast<uint32_t>(m_used + delta);
}
