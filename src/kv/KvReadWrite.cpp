#include "kv/KvReadWrite.h"

#include "kv/KvCond.h"
#include "kv/KvMutex.h"
#include "kv/kvDiagFile.h"
#include "kv/kvErrno.h"
#include "kv/kvThread.h"
#include "kv/kvTimeStamp.h"

#include <cerrno>
#include <cstdio>
#include <new>

namespace {

constexpr int c_readerSlots = 20;
constexpr unsigned c_reportEvery = 1000;
constexpr const char* c_file = "linux/../common/kv";

struct ReaderSlot {
    KvTid tid = 0; // 0 = free
    int count = 0;
};

} // namespace

// Every field is read and changed under the guard only.
struct KvReadWrite {
    KvMutex* guard = nullptr;
    KvTid writer = 0; // 0 = none
    int writerCount = 0;
    ReaderSlot readers[c_readerSlots];
    int waitingWriters = 0;
    int waitingForPlace = 0; // readers that found all places taken
    KvCond* writersCond = nullptr;
    KvCond* readersCond = nullptr;
};

namespace {

class Guard : public KvMutexLocker {
public:
    Guard(KvReadWrite* rw, int line, const char* function)
        : KvMutexLocker(rw->guard, c_file, line, function)
    {
    }
};

ReaderSlot* slotOf(KvReadWrite* rw, KvTid tid)
{
    for (ReaderSlot& s : rw->readers)
        if (s.tid == tid)
            return &s;
    return nullptr;
}

int otherReaders(const KvReadWrite* rw, KvTid self)
{
    int sum = 0;
    for (const ReaderSlot& s : rw->readers)
        if (s.tid != 0 && s.tid != self)
            sum += s.count;
    return sum;
}

// Waits once on cond and writes the report at every 1000th wait.
void waitCounted(KvReadWrite* rw, KvCond* cond, unsigned& waits, const char* what, const char* fileName,
    const char* file, int line, const char* function)
{
    kvCondWait(cond, rw->guard);
    if (++waits % c_reportEvery != 0)
        return;
    char stamp[32];
    kvTimeStamp(stamp, sizeof stamp);
    char report[512];
    std::snprintf(report, sizeof report,
        "%s [%lu] %s: Excessive wait for lock[%p], File[%s], Line[%d], Func[%s], waiting[%d], writer[%lu], "
        "reader0[%lu], reader1[%lu], reader2[%lu], reader3[%lu], reader4[%lu]\n",
        stamp, kvThreadSelf(), what, static_cast<void*>(rw), file ? file : "", line, function ? function : "",
        rw->waitingWriters, rw->writer, rw->readers[0].tid, rw->readers[1].tid, rw->readers[2].tid, rw->readers[3].tid,
        rw->readers[4].tid);
    char name[64];
    std::snprintf(name, sizeof name, fileName, static_cast<void*>(rw));
    kvDiagWrite(kvDiagPath(name), KvDiagMode::Replace, report);
}

bool missing(KvReadWrite* rw)
{
    if (rw)
        return false;
    errno = KV_ERR_DELETED;
    return true;
}

} // namespace

KvReadWrite* kvReadWriteCreate()
{
    auto* rw = new (std::nothrow) KvReadWrite;
    if (!rw) {
        errno = KV_ERR_NOMEM;
        return nullptr;
    }
    rw->guard = kvMutexCreate();
    rw->writersCond = kvCondCreate();
    rw->readersCond = kvCondCreate();
    if (!rw->guard || !rw->writersCond || !rw->readersCond) {
        kvReadWriteDelete(rw);
        return nullptr;
    }
    return rw;
}

int kvWriteLockDebug(KvReadWrite* rw, const char* file, int line, const char* function)
{
    if (missing(rw))
        return -1;
    KvTid self = kvThreadSelf();
    Guard guard(rw, __LINE__, "kvWriteLockDebug");
    if (rw->writer == self) {
        ++rw->writerCount;
        return 0;
    }
    ++rw->waitingWriters;
    unsigned waits = 0;
    while (otherReaders(rw, self) > 0 || rw->writer != 0)
        waitCounted(rw, rw->writersCond, waits, "kvWriteLock", "writeLockExcessiveWait%p.log", file, line, function);
    --rw->waitingWriters;
    rw->writer = self;
    rw->writerCount = 1;
    return 0;
}

int kvReadLockDebug(KvReadWrite* rw, const char* file, int line, const char* function)
{
    if (missing(rw))
        return -1;
    KvTid self = kvThreadSelf();
    Guard guard(rw, __LINE__, "kvReadLockDebug");
    if (ReaderSlot* mine = slotOf(rw, self)) {
        ++mine->count;
        return 0;
    }
    unsigned waits = 0;
    for (;;) {
        // The writer itself never waits for its own lock or for other writers.
        bool behindWriters = rw->writer != self && (rw->writer != 0 || rw->waitingWriters > 0);
        bool full = !slotOf(rw, 0);
        if (!behindWriters && !full)
            break;
        rw->waitingForPlace += behindWriters ? 0 : 1;
        waitCounted(rw, rw->readersCond, waits, "kvReadLock", "readLockExcessiveWait%p.log", file, line, function);
        rw->waitingForPlace -= behindWriters ? 0 : 1;
    }
    ReaderSlot* slot = slotOf(rw, 0);
    slot->tid = self;
    slot->count = 1;
    return 0;
}

int kvReadUnlock(KvReadWrite* rw)
{
    if (missing(rw))
        return -1;
    Guard guard(rw, __LINE__, "kvReadUnlock");
    ReaderSlot* mine = slotOf(rw, kvThreadSelf());
    if (!mine)
        return -1;
    if (--mine->count > 0)
        return 0;
    mine->tid = 0;
    kvCondBroadcast(rw->writersCond);
    if (rw->waitingForPlace > 0)
        kvCondBroadcast(rw->readersCond);
    return 0;
}

int kvWriteUnlock(KvReadWrite* rw)
{
    if (missing(rw))
        return -1;
    Guard guard(rw, __LINE__, "kvWriteUnlock");
    if (rw->writer != kvThreadSelf() || rw->writerCount <= 0)
        return -1;
    if (--rw->writerCount > 0)
        return 0;
    rw->writer = 0;
    kvCondBroadcast(rw->waitingWriters > 0 ? rw->writersCond : rw->readersCond);
    return 0;
}

int kvWriteLockWaiters(KvReadWrite* rw)
{
    if (missing(rw))
        return 0;
    Guard guard(rw, __LINE__, "kvWriteLockWaiters");
    return rw->waitingWriters;
}

void kvReadWriteDelete(KvReadWrite* rw)
{
    if (!rw)
        return;
    kvCondDelete(rw->writersCond);
    kvCondDelete(rw->readersCond);
    kvMutexDelete(rw->guard);
    delete rw;
}
