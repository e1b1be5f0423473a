// Parking of threads: one node per thread that is parked or about to park, each
// with its own semaphore, in a list under one mutex. The node is given under
// that mutex, so a pause cannot free it while a resume still holds it.
#include "kv/KvMutex.h"
#include "kv/KvSem.h"
#include "kv/kvDiagFile.h"
#include "kv/kvThread.h"
#include "kv/kvTimeStamp.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {

struct ParkNode {
    KvTid tid;
    KvSem* sem;
    ParkNode* prev;
    ParkNode* next;
};

ParkNode* g_head = nullptr;

KvMutex* mapMutex()
{
    static KvMutex* m = kvMutexCreate();
    return m;
}

class MapLock : public KvMutexLocker {
public:
    MapLock()
        : KvMutexLocker(mapMutex(), "linux/kv", 642, "kvThreadMapMutexLock")
    {
    }
};

ParkNode* find(KvTid tid)
{
    for (ParkNode* n = g_head; n; n = n->next)
        if (n->tid == tid)
            return n;
    return nullptr;
}

// Under the map lock.
ParkNode* findOrAppend(KvTid tid)
{
    if (ParkNode* n = find(tid))
        return n;
    auto* node = new (std::nothrow) ParkNode { tid, kvSemCreate(0), nullptr, nullptr };
    if (!node || !node->sem) {
        delete node;
        return nullptr;
    }
    ParkNode** tail = &g_head;
    while (*tail) {
        node->prev = *tail;
        tail = &(*tail)->next;
    }
    *tail = node;
    return node;
}

// Under the map lock.
void unlink(ParkNode* node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        g_head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    kvSemDelete(node->sem);
    delete node;
}

void writeDiag(const char* fileFormat, KvTid target, const char* line)
{
    char name[64];
    std::snprintf(name, sizeof name, fileFormat, target);
    std::fputs(line, stderr);
    kvDiagWrite(kvDiagPath(name), KvDiagMode::Replace, line);
}

} // namespace

KvTid kvThreadSelf()
{
    return static_cast<KvTid>(pthread_self());
}

int kvThreadPause(KvTid tid)
{
    if (tid != kvThreadSelf()) {
        std::fputs("kvThreadPause: Can't pause someone else!\n", stderr);
        std::abort();
    }
    ParkNode* node;
    {
        MapLock lock;
        node = findOrAppend(tid);
    }
    if (!node)
        return -1;

    char stamp[32];
    kvTimeStamp(stamp, sizeof stamp);
    char line[160];
    std::snprintf(line, sizeof line, "%s [%lu] kvThreadPause target=%lu map=%p\n", stamp, kvThreadSelf(), tid,
        static_cast<void*>(node));
    writeDiag("threadpause-%lu.log", tid, line);

    kvSemTake(node->sem, -1);

    MapLock lock;
    unlink(node);
    return 0;
}

int kvThreadResume(KvTid tid)
{
    char line[200];
    bool found;
    {
        MapLock lock;
        ParkNode* node = find(tid);
        char stamp[32];
        kvTimeStamp(stamp, sizeof stamp);
        std::snprintf(line, sizeof line, "%s [%lu] kvThreadResume target=%lu, head %p, map: %p mutex: %p\n", stamp,
            kvThreadSelf(), tid, static_cast<void*>(g_head), static_cast<void*>(node), static_cast<void*>(mapMutex()));
        found = node != nullptr;
        if (node)
            kvSemGive(node->sem);
    }
    writeDiag("threadresume-%lu.log", tid, line);
    return found ? 0 : -1;
}

void kvThreadParkPrepare(KvTid tid)
{
    MapLock lock;
    findOrAppend(tid);
}

void kvThreadParkCancel(KvTid tid)
{
    MapLock lock;
    if (ParkNode* node = find(tid))
        unlink(node);
}
