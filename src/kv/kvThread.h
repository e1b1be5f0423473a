// Threads of the operating-system layer. Every thread of the program is spawned
// here by name, with a priority on the layer's 0..255 scale (0 most urgent,
// mapped onto SCHED_FIFO; -1 keeps the inherited scheduling) and a stack size
// from the thread option table. A thread can park itself on its own semaphore
// until another thread resumes it; the condition waits of the layer are built on
// that.
#pragma once

#include <cstdint>
#include <pthread.h>

// A thread id is the POSIX thread handle; KV_NO_THREAD stands for no thread.
using KvTid = unsigned long;
static_assert(sizeof(KvTid) == sizeof(pthread_t), "a thread id holds the POSIX handle");
constexpr KvTid KV_NO_THREAD = static_cast<KvTid>(-1);

KvTid kvThreadSelf();

// Parks the caller (tid must be the caller) until kvThreadResume; 0.
int kvThreadPause(KvTid tid);
// Wakes a parked thread, or the next park of a thread that is about to park;
// -1 when the thread has no parking node.
int kvThreadResume(KvTid tid);

// For the condition waits: make sure the caller's parking node exists before it
// releases the mutex, so that a resume that comes first is not lost; and drop
// the node again when the wait is given up before the park.
void kvThreadParkPrepare(KvTid tid);
void kvThreadParkCancel(KvTid tid);
