// The layer's condition: up to 20 threads wait at a time, each parked on its
// own semaphore (kvThreadPause) and woken by a broadcast (kvThreadResume). A
// waiter that finds all 20 places taken does not park unregistered: it releases
// the mutex, sleeps a few milliseconds and returns as from a broadcast. Like
// every condition, a return says "look again", so callers wait in a loop on
// their own predicate.
#pragma once

#include "kv/KvMutex.h"

struct KvCond;

KvCond* kvCondCreate(); // null with errno 204
// m must be locked by the caller; it is released while parked and locked again
// before the return. 0, or -1 (errno 205 for a missing or deleted condition).
int kvCondWait(KvCond* c, KvMutex* m);
int kvCondBroadcast(KvCond* c); // 0, or -1 with errno 205
// Resumes every registered waiter and frees the condition.
void kvCondDelete(KvCond* c);
