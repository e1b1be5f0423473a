/*
 * Passes border names to the pre-cache thread and tracks that thread's end. push and stop change
 * the state under m_lock and then give m_wake, on which waitForName sleeps; once it returns true,
 * pop takes the name. ended gives m_end once, and waitForEnd takes it once per started thread.
 */
#include "resources/PreCacheQueue.h"

PreCacheQueue::PreCacheQueue()
    : m_lock(makeKvMutex())
    , m_wake(makeKvSem(0))
    , m_end(makeKvSem(0))
{
}

PreCacheQueue::~PreCacheQueue() = default;

unsigned PreCacheQueue::push(const GfString& name)
{
    unsigned count;
    {
        KvMutexLocker lock(m_lock.get());
        m_names.push_back(name);
        count = static_cast<unsigned>(m_names.size());
    }
    // Given outside the lock, so the woken thread does not run straight into it.
    kvSemGive(m_wake.get());
    return count;
}

std::optional<GfString> PreCacheQueue::pop()
{
    KvMutexLocker lock(m_lock.get());
    if (m_names.empty())
        return std::nullopt;
    std::optional<GfString> name(std::move(m_names.front()));
    m_names.pop_front();
    return name;
}

// Every append and the stop give the semaphore once, so a wake-up may find
// the name it announced taken already; the loop then sleeps again.
bool PreCacheQueue::waitForName()
{
    for (;;) {
        {
            KvMutexLocker lock(m_lock.get());
            // Names are tested before the done flag, so those queued before stop are still served.
            if (!m_names.empty())
                return true;
            if (m_done)
                return false;
        }
        // Sleeping with the lock held would shut push out. A push between the check and this call
        // is not lost, because the semaphore keeps its count.
        if (kvSemTake(m_wake.get(), -1) != 0)
            return false;
    }
}

void PreCacheQueue::stop()
{
    {
        KvMutexLocker lock(m_lock.get());
        m_done = true;
    }
    kvSemGive(m_wake.get());
}

bool PreCacheQueue::isDone() const
{
    KvMutexLocker lock(m_lock.get());
    return m_done;
}

std::size_t PreCacheQueue::size() const
{
    KvMutexLocker lock(m_lock.get());
    return m_names.size();
}

void PreCacheQueue::clear()
{
    KvMutexLocker lock(m_lock.get());
    m_names.clear();
}

void PreCacheQueue::ended()
{
    {
        KvMutexLocker lock(m_lock.get());
        m_tid.store(0);
    }
    kvSemGive(m_end.get());
}

void PreCacheQueue::waitForEnd()
{
    // The exchange resets the count, so a second call does not wait for ends already taken.
    for (int started = m_started.exchange(0); started > 0; --started)
        kvSemTake(m_end.get(), -1);
}
