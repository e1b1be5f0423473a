#include "kv/KvSem.h"

#include "kv/KvWaitGate.h"
#include "kv/kvErrno.h"

#include <atomic>
#include <cerrno>
#include <new>
#include <semaphore.h>

struct KvSem {
    sem_t sem;
    KvWaitGate gate;
    std::atomic<bool> deleted { false };
};

namespace {

bool usable(KvSem* s)
{
    if (s && !s->deleted.load())
        return true;
    errno = KV_ERR_DELETED;
    return false;
}

bool tryTake(KvSem* s)
{
    return sem_trywait(&s->sem) == 0;
}

} // namespace

KvSem* kvSemCreate(unsigned initialCount)
{
    auto* s = new (std::nothrow) KvSem;
    if (!s) {
        errno = KV_ERR_NOMEM;
        return nullptr;
    }
    if (sem_init(&s->sem, 0, initialCount) != 0) {
        delete s;
        return nullptr;
    }
    return s;
}

int kvSemTake(KvSem* s, long ms)
{
    if (!usable(s))
        return -1;
    if (tryTake(s))
        return 0;
    if (ms == 0) {
        errno = KV_ERR_TIMEOUT;
        return -1;
    }
    int rc = s->gate.wait([s] { return tryTake(s); }, ms);
    if (rc == 0)
        return 0;
    errno = rc;
    return -1;
}

int kvSemGive(KvSem* s)
{
    if (!usable(s) || sem_post(&s->sem) != 0)
        return -1;
    s->gate.wake();
    return 0;
}

void kvSemFlush(KvSem* s)
{
    if (usable(s))
        s->gate.wake();
}

int kvSemValueGet(KvSem* s)
{
    int value = 0;
    if (!usable(s) || sem_getvalue(&s->sem, &value) != 0)
        return -1;
    return value;
}

void kvSemDelete(KvSem* s)
{
    if (!s)
        return;
    s->deleted.store(true);
    s->gate.close();
    sem_destroy(&s->sem);
    delete s;
}

int kvSemWaiterCount(KvSem* s)
{
    return s ? s->gate.waiters() : 0;
}
