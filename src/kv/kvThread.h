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

// The entry of a layer thread gets ten word-sized arguments; its result is
// ignored and the thread ends when it returns.
using KvArg = intptr_t;
using KvThreadEntry = int (*)(KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg);

// Detached thread. stackSize 0 takes KV_DEFAULT_STACKSIZE or 65536, a figure
// only reported: the detached thread runs on the platform's default stack.
// The priority is applied before the thread runs its entry; a refused priority
// (errno 202 for one outside -1..255) does not undo the spawn. Each spawn
// leaves two lines in "/var/log/threads.log". -1 (KV_NO_THREAD) on failure.
KvTid kvThreadSpawn(const char* name, int priority, int stackSize, KvThreadEntry entry, KvArg a0 = 0, KvArg a1 = 0,
    KvArg a2 = 0, KvArg a3 = 0, KvArg a4 = 0, KvArg a5 = 0, KvArg a6 = 0, KvArg a7 = 0, KvArg a8 = 0, KvArg a9 = 0);
// Joinable thread on a stack of the figure (at least the platform minimum).
KvTid kvThreadSpawnJoinable(const char* name, int priority, int stackSize, KvThreadEntry entry, KvArg a0 = 0,
    KvArg a1 = 0, KvArg a2 = 0, KvArg a3 = 0, KvArg a4 = 0, KvArg a5 = 0, KvArg a6 = 0, KvArg a7 = 0, KvArg a8 = 0,
    KvArg a9 = 0);
// Spawn with attributes made by the caller.
KvTid kvThreadSpawnWithAttr(const char* name, int priority, const pthread_attr_t* attr, KvThreadEntry entry,
    KvArg a0 = 0, KvArg a1 = 0, KvArg a2 = 0, KvArg a3 = 0, KvArg a4 = 0, KvArg a5 = 0, KvArg a6 = 0, KvArg a7 = 0,
    KvArg a8 = 0, KvArg a9 = 0);
// kvThreadSpawn with one argument and the id stored through tid; 0 or -1.
int kvThreadCreate(KvThreadEntry entry, const char* name, int priority, int stackSize, KvArg arg, KvTid* tid);

// Priority -1 changes nothing; 0..255 maps to SCHED_FIFO max - p * max / 256
// (at least 1), so 0 gives 99 and 255 gives 1. Needs root.
int kvThreadSetPriority(KvTid tid, int priority);
// The SCHED_FIFO priority back on the layer's scale.
int kvThreadGetPriority(KvTid tid, int* priority);
int kvThreadJoin(KvTid tid, void** result);
// Cancellation acts at the thread's next cancellation point (layer threads run
// with deferred cancellation). A last resort: the thread classes stop
// cooperatively first.
int kvThreadCancel(KvTid tid);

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
