// The block heap against the C library's malloc doing the same work, on one
// thread and on eight: same-size pairs, a mixed working set, and strings in a
// map (the program's common case).
#include "base/CHeap.h"
#include "base/GfString.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

// HeapOps and MallocOps offer the same two static calls, so the templates below run an identical
// loop over either allocator.
struct HeapOps {
    static void* alloc(std::size_t n) { return CHeap::Instance()->New(n, false); }
    static void release(void* p) { CHeap::Instance()->Delete(p); }
};

struct MallocOps {
    static void* alloc(std::size_t n) { return std::malloc(n); }
    static void release(void* p) { std::free(p); }
};

template <class Ops> void NewDelete(benchmark::State& state)
{
    std::size_t size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        void* p = Ops::alloc(size);
        // Makes the pointer count as used, or the compiler could drop a malloc and free pair
        // altogether.
        benchmark::DoNotOptimize(p);
        Ops::release(p);
    }
}

// 64 live blocks of 16 to 2064 bytes; each step replaces one.
template <class Ops> void MixedWorkingSet(benchmark::State& state)
{
    constexpr int c_live = 64;
    void* live[c_live] = {};
    // Threads differ in their sequence, but both allocators see the same one for a given thread
    // index.
    uint32_t seed = 12345u + static_cast<uint32_t>(state.thread_index());
    for (auto _ : state) {
        // Unsigned arithmetic wraps at 32 bits by definition. Slot and size are taken from the
        // higher bits, because the low bits of such a generator repeat after a few steps.
        seed = seed * 1103515245u + 12345u;
        int slot = (seed >> 8) % c_live;
        // The array starts zeroed, so the first release of a slot gets a null pointer.
        Ops::release(live[slot]);
        live[slot] = Ops::alloc(16 + (seed >> 16) % 2049);
        benchmark::DoNotOptimize(live[slot]);
    }
    for (void* p : live)
        Ops::release(p);
}

template <class String, template <class> class Alloc> void StringMap(benchmark::State& state)
{
    for (auto _ : state) {
        std::map<String, int, std::less<String>, Alloc<std::pair<const String, int>>> m;
        // The keys share a 27-character prefix, so comparisons have to walk past it. The map dies
        // at the end of each iteration, which puts freeing its nodes and strings into the measured
        // time.
        for (int i = 0; i < 256; ++i)
            m.emplace(String("configuration.value.number.") + String(std::to_string(i)), i);
        benchmark::DoNotOptimize(m.size());
    }
}

void HeapNewDelete(benchmark::State& s)
{
    NewDelete<HeapOps>(s);
}
void MallocFree(benchmark::State& s)
{
    NewDelete<MallocOps>(s);
}
void HeapMixed(benchmark::State& s)
{
    MixedWorkingSet<HeapOps>(s);
}
void MallocMixed(benchmark::State& s)
{
    MixedWorkingSet<MallocOps>(s);
}

void GfStringMap(benchmark::State& s)
{
    StringMap<GfString, GfAlloc>(s);
}
void StdStringMap(benchmark::State& s)
{
    StringMap<std::string, std::allocator>(s);
}

} // namespace

// Each of the eight threads runs the whole function with its own pointers; only the allocator is
// shared.
BENCHMARK(HeapNewDelete)->Arg(32)->Arg(300)->Arg(2000)->Threads(1)->Threads(8);
BENCHMARK(MallocFree)->Arg(32)->Arg(300)->Arg(2000)->Threads(1)->Threads(8);
BENCHMARK(HeapMixed)->Threads(1)->Threads(8);
BENCHMARK(MallocMixed)->Threads(1)->Threads(8);
BENCHMARK(GfStringMap);
BENCHMARK(StdStringMap);

BENCHMARK_MAIN();
