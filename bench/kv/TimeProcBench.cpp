// The program's clock against the kernel's monotonic clock it stands in for,
// and a command run by kvSystemCall against the C library's system().
#include "kv/kvClock.h"
#include "kv/kvSystemCall.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

static void BM_kvCurrentTimeGet(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(kvCurrentTimeGet());
}
BENCHMARK(BM_kvCurrentTimeGet)->ThreadRange(1, 4);

static void BM_clockGettimeMonotonic(benchmark::State& state)
{
    struct timespec ts;
    for (auto _ : state) {
        clock_gettime(CLOCK_MONOTONIC, &ts);
        benchmark::DoNotOptimize(ts);
    }
}
BENCHMARK(BM_clockGettimeMonotonic)->ThreadRange(1, 4);

static void BM_kvSystemCallTrue(benchmark::State& state)
{
    int status = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(kvSystemCall("/bin/true", 5, 0, &status));
}
BENCHMARK(BM_kvSystemCallTrue)->Unit(benchmark::kMicrosecond);

static void BM_systemTrue(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system("/bin/true"));
}
BENCHMARK(BM_systemTrue)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
