/*
 * Builds the event from a flag under a mutex; the condition variable only wakes a waiter to look
 * at the flag, so a signal given before the wait is not lost.
 */
#include "kv/KvEvent.h"

int kvEventInit(KvEvent* event)
{
    pthread_cond_init(&event->condition, nullptr);
    event->signalled = false;
    return pthread_mutex_init(&event->mutex, nullptr);
}

void kvEventSignal(KvEvent* event)
{
    pthread_mutex_lock(&event->mutex);
    event->signalled = true;
    pthread_cond_signal(&event->condition);
    pthread_mutex_unlock(&event->mutex);
}

void kvEventWait(KvEvent* event)
{
    pthread_mutex_lock(&event->mutex);
    // The loop is needed because pthread_cond_wait may return without a signal, or after another
    // waiter has already cleared the flag.
    while (!event->signalled)
        pthread_cond_wait(&event->condition, &event->mutex);
    // Cleared before the mutex is released, so two waiters cannot both use up one signal.
    event->signalled = false;
    pthread_mutex_unlock(&event->mutex);
}

void kvEventDestroy(KvEvent* event)
{
    pthread_cond_destroy(&event->condition);
    pthread_mutex_destroy(&event->mutex);
}

int kvPthreadMutexInit(pthread_mutex_t* mutex)
{
    return pthread_mutex_init(mutex, nullptr);
}

int kvPthreadMutexLock(pthread_mutex_t* mutex)
{
    return pthread_mutex_lock(mutex);
}

int kvPthreadMutexUnlock(pthread_mutex_t* mutex)
{
    return pthread_mutex_unlock(mutex);
}

int kvPthreadMutexDestroy(pthread_mutex_t* mutex)
{
    return pthread_mutex_destroy(mutex);
}
