// The layer's counting semaphore. Time-outs as for KvMutex: -1 waits without
// limit, 0 only tries, a positive value limits the wait.
#pragma once

struct KvSem;

KvSem* kvSemCreate(unsigned initialCount); // null when it cannot be had
// 0, or -1 with errno 203 (time-out) or 205 (missing or deleted semaphore).
int kvSemTake(KvSem* s, long ms);
int kvSemGive(KvSem* s);
// Wakes every waiter to look again; the count does not change.
void kvSemFlush(KvSem* s);
// The count; -1 for a missing or deleted semaphore.
int kvSemValueGet(KvSem* s);
// Wakes the waiters (they fail with errno 205) and frees the semaphore once
// they have left.
void kvSemDelete(KvSem* s);
// The threads waiting for the semaphore now (diagnostics).
int kvSemWaiterCount(KvSem* s);
