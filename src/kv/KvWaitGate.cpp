#include "kv/KvWaitGate.h"

#include <cerrno>

KvWaitGate::KvWaitGate()
{
    pthread_mutex_init(&m_mutex, nullptr);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&m_cond, &attr);
    pthread_condattr_destroy(&attr);
}

KvWaitGate::~KvWaitGate()
{
    pthread_cond_destroy(&m_cond);
    pthread_mutex_destroy(&m_mutex);
}

timespec KvWaitGate::deadlineAfter(long ms)
{
    timespec t {};
    if (ms < 0)
        return t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += ms / 1000;
    t.tv_nsec += (ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

bool KvWaitGate::sleep(const timespec* deadline)
{
    if (!deadline) {
        pthread_cond_wait(&m_cond, &m_mutex);
        return true;
    }
    return pthread_cond_timedwait(&m_cond, &m_mutex, deadline) != ETIMEDOUT;
}

void KvWaitGate::leave()
{
    m_waiters.fetch_sub(1);
    if (m_closed.load())
        pthread_cond_broadcast(&m_cond); // the closer waits for the last one
    pthread_mutex_unlock(&m_mutex);
}

void KvWaitGate::wakeSleepers()
{
    pthread_mutex_lock(&m_mutex);
    pthread_cond_broadcast(&m_cond);
    pthread_mutex_unlock(&m_mutex);
}

void KvWaitGate::close()
{
    pthread_mutex_lock(&m_mutex);
    m_closed.store(true);
    pthread_cond_broadcast(&m_cond);
    while (m_waiters.load() > 0)
        pthread_cond_wait(&m_cond, &m_mutex);
    pthread_mutex_unlock(&m_mutex);
}
