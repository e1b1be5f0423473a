// The layer's locks against the standard library doing the same job: the cost
// of recording the owner and of the wait diagnostics on the paths that do not wait.
#include "kv/KvMutex.h"
#include "kv/KvSem.h"

#include <benchmark/benchmark.h>
#include <mutex>
#include <semaphore>

static void KvMutexLockUnlock(benchmark::State& state)
{
    KvMutex* m = kvMutexCreate();
    for (auto _ : state) {
        kvMutexLock(m, -1);
        kvMutexUnlock(m);
    }
    kvMutexDelete(m);
}
BENCHMARK(KvMutexLockUnlock);

static void StdRecursiveMutexLockUnlock(benchmark::State& state)
{
    std::recursive_mutex m;
    for (auto _ : state) {
        m.lock();
        m.unlock();
    }
}
BENCHMARK(StdRecursiveMutexLockUnlock);

static void KvMutexContended(benchmark::State& state)
{
    static KvMutex* m = kvMutexCreate();
    for (auto _ : state) {
        kvMutexLock(m, -1);
        benchmark::DoNotOptimize(m);
        kvMutexUnlock(m);
    }
}
BENCHMARK(KvMutexContended)->Threads(4);

static void StdMutexContended(benchmark::State& state)
{
    static std::recursive_mutex m;
    for (auto _ : state) {
        m.lock();
        benchmark::DoNotOptimize(&m);
        m.unlock();
    }
}
BENCHMARK(StdMutexContended)->Threads(4);

static void KvSemGiveTake(benchmark::State& state)
{
    KvSem* s = kvSemCreate(0);
    for (auto _ : state) {
        kvSemGive(s);
        kvSemTake(s, -1);
    }
    kvSemDelete(s);
}
BENCHMARK(KvSemGiveTake);

static void StdSemaphoreReleaseAcquire(benchmark::State& state)
{
    std::counting_semaphore<> s(0);
    for (auto _ : state) {
        s.release();
        s.acquire();
    }
}
BENCHMARK(StdSemaphoreReleaseAcquire);
