// A small automatic-reset event: one signal releases one wait; signals given
// while nobody waits count as one. Thread-safe by its own mutex.
#pragma once

#include <pthread.h>

struct KvEvent {
    pthread_mutex_t mutex;
    pthread_cond_t condition;
    bool signalled;
};

// Returns the mutex initialisation's result (0 on success).
int kvEventInit(KvEvent* event);
void kvEventSignal(KvEvent* event);
// Waits until signalled (at once when it already is), then clears the signal.
void kvEventWait(KvEvent* event);
void kvEventDestroy(KvEvent* event);

// The POSIX calls on a caller-owned mutex (default attributes); their results.
int kvPthreadMutexInit(pthread_mutex_t* mutex);
int kvPthreadMutexLock(pthread_mutex_t* mutex);
int kvPthreadMutexUnlock(pthread_mutex_t* mutex);
int kvPthreadMutexDestroy(pthread_mutex_t* mutex);
