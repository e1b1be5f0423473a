#include "kv/KvCond.h"

#include "kv/kvErrno.h"
#include "kv/kvTask.h"
#include "kv/kvThread.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <new>

namespace {
constexpr int c_slots = 20;
constexpr long c_overflowPollMs = 5;
} // namespace

struct KvCond {
    KvCond()
    {
        for (KvTid& t : slots)
            t = KV_NO_THREAD;
    }
    std::atomic<bool> deleted { false };
    std::mutex slotLock; // innermost but for the map lock of the parking
    KvTid slots[c_slots];
};

namespace {

bool usable(KvCond* c)
{
    if (c && !c->deleted.load())
        return true;
    errno = KV_ERR_DELETED;
    return false;
}

// Registers the caller; false when every slot is taken.
bool enter(KvCond* c, KvTid self)
{
    std::lock_guard<std::mutex> lock(c->slotLock);
    for (KvTid& t : c->slots) {
        if (t == KV_NO_THREAD) {
            t = self;
            kvThreadParkPrepare(self);
            return true;
        }
    }
    return false;
}

void leave(KvCond* c, KvTid self)
{
    std::lock_guard<std::mutex> lock(c->slotLock);
    for (KvTid& t : c->slots)
        if (t == self)
            t = KV_NO_THREAD;
}

// The parking nodes exist from the registration on, so the resumes can run
// outside the slot lock: a waiter that has not parked yet finds its semaphore
// given and returns at once.
void resumeAll(KvCond* c)
{
    KvTid waiting[c_slots];
    int n = 0;
    {
        std::lock_guard<std::mutex> lock(c->slotLock);
        for (KvTid& t : c->slots) {
            if (t != KV_NO_THREAD) {
                waiting[n++] = t;
                t = KV_NO_THREAD;
            }
        }
    }
    for (int i = 0; i < n; ++i)
        kvThreadResume(waiting[i]);
}

int relock(KvMutex* m)
{
    return kvMutexLock(m, -1, "linux/../common/kv", __LINE__, "kvCondWait", "");
}

} // namespace

KvCond* kvCondCreate()
{
    auto* c = new (std::nothrow) KvCond;
    if (!c)
        errno = KV_ERR_NOMEM;
    return c;
}

int kvCondWait(KvCond* c, KvMutex* m)
{
    errno = 0;
    if (!usable(c))
        return -1;
    if (!m) {
        errno = KV_ERR_DELETED;
        return -1;
    }
    KvTid self = kvThreadSelf();
    if (!enter(c, self)) {
        if (kvMutexUnlock(m) != 0)
            return -1;
        kvTaskDelay(c_overflowPollMs);
        return relock(m) == 0 ? 0 : -1;
    }
    if (kvMutexUnlock(m) != 0) {
        leave(c, self);
        kvThreadParkCancel(self);
        return -1;
    }
    if (kvThreadPause(self) != 0)
        return -1;
    return relock(m) == 0 ? 0 : -1;
}

int kvCondBroadcast(KvCond* c)
{
    errno = 0;
    if (!usable(c))
        return -1;
    resumeAll(c);
    return 0;
}

void kvCondDelete(KvCond* c)
{
    if (!c) {
        errno = KV_ERR_DELETED;
        return;
    }
    c->deleted.store(true);
    resumeAll(c);
    delete c;
}
