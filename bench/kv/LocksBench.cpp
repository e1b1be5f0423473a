// The layer's locks against the standard library doing the same job: the cost
// of recording the owner and of the wait diagnostics on the paths that do not
// wait, and the wait of a locker beside a thread that relocks without pause.
#include "kv/KvMutex.h"
#include "kv/KvSem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <semaphore>
#include <thread>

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

// One iteration is one lock by the measuring thread while another thread locks,
// works for a while (a short drawing pass: some 50 us) and unlocks without
// pause. The time is the mean wait; "longest_us" the longest one, which is what
// a thread that must get in (a typist beside a redraw) feels. No row of the
// standard mutex beside it: it leaves the waiter out for as long as the
// scheduler lets the other thread run, far beyond a smoke run.
template <class Lock, class Unlock> void waitBesideAHog(benchmark::State& state, Lock lock, Unlock unlock)
{
    std::atomic<bool> stop { false };
    std::atomic<long> cycles { 0 };
    std::thread hog([&] {
        volatile unsigned work = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            lock();
            for (int k = 0; k < 100000; ++k)
                work = work + 1;
            cycles.fetch_add(1, std::memory_order_relaxed);
            unlock();
        }
    });
    double longestUs = 0;
    for (auto _ : state) {
        // The hog has had the lock since the last one: each lock meets it anew.
        for (long seen = cycles.load(); cycles.load() == seen;)
            std::this_thread::yield();
        auto start = std::chrono::steady_clock::now();
        lock();
        auto waited = std::chrono::steady_clock::now() - start;
        unlock();
        longestUs = std::max(longestUs, std::chrono::duration<double, std::micro>(waited).count());
        state.SetIterationTime(std::chrono::duration<double>(waited).count());
    }
    stop = true;
    hog.join();
    state.counters["longest_us"] = longestUs;
}

static void KvMutexWaitBesideAHog(benchmark::State& state)
{
    KvMutex* m = kvMutexCreate();
    waitBesideAHog(
        state, [m] { kvMutexLock(m, -1); }, [m] { kvMutexUnlock(m); });
    kvMutexDelete(m);
}
BENCHMARK(KvMutexWaitBesideAHog)->UseManualTime()->Iterations(200);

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
