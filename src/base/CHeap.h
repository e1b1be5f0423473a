// The program's block heap: every GfString, GfWideString and container node
// (through GfAlloc) and many transient objects come from here.
//
// Blocks have 19 fixed sizes from 16 bytes to 1 MiB. They are carved from a
// 4 MiB arena, then from fresh 1 MiB arenas, kept on one free list per size
// once released and never given back to the system, so the steady state does
// no system allocation and the memory cannot fragment across sizes. Requests
// above 1 MiB, and requests no arena can serve, go to the C library.
//
// Each block starts with a 16-byte header (signature, type word, actual size or
// free link), so the data is aligned for any scalar, a pointer and a double
// included. A free block keeps its signature and loses the in-use bit of its
// type word: a second Delete of it is caught and logged, as is the Delete of a
// pointer whose header does not carry the signature, and the lists stay
// intact. Delete clears the bit with one atomic compare-exchange, so that of
// threads releasing the same block at once exactly one frees it and the
// others are told it was deleted already. Under AddressSanitizer the data of a free block and the uncarved rest
// of an arena are poisoned, so a use after Delete is reported as it would be
// for malloc.
//
// One mutex guards the arenas and the shared free lists. It is held only for
// list and counter work, never while logging (the lines are formed under it
// and printed after, so logging may itself allocate) or calling out, so it
// needs neither recursion nor the layer's owner records and wait reports.
//
// Blocks of the small classes (up to 2064 bytes, nearly every string and
// node) pass through a cache of the thread that allocates or releases them:
// a few free blocks per class, taken from and returned to the shared lists in
// batches, so threads allocating at once do not queue on the mutex. Cached
// blocks are free blocks like any other (poisoned, in-use bit clear, caught on
// a second Delete); the figures of GetStats count them, and a thread's cache
// goes back to the shared lists when the thread ends.
//
// Blocks of the two classes smaller than a cache line (32 and 48 bytes with
// their headers) are carved from a run of the arena reserved by the thread,
// one block at a time as before: blocks carved at once by several threads
// would otherwise share lines, and every New and Delete of one would stall
// the others' (their headers are written on both). What is left of a run
// when its thread ends becomes free blocks of its class.
#pragma once

#include "kv/KvHeld.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

class CHeap {
public:
    static constexpr int c_classCount = 19;
    static constexpr uint32_t c_classSizes[c_classCount] = {
        16,
        32,
        64,
        128,
        272,
        528,
        2064,
        16640,
        32768,
        49152,
        65536,
        98304,
        131072,
        196608,
        262144,
        393216,
        524288,
        786432,
        1048576,
    };
    static constexpr std::size_t c_headerSize = 16;
    static constexpr std::size_t c_alignment = 16;
    static constexpr uint16_t c_signature = 0x4D35;
    static constexpr uint32_t c_typeInUse = 0x800000;
    static constexpr uint32_t c_typeUnmanaged = 0xFFFFFF;
    // The low-memory figures are asked for at most this often.
    static constexpr int64_t c_lowMemoryCheckMs = 250;

    // Memory figures of the system in bytes, 64 bits wide so that hosts with
    // more than 4 GiB read right.
    struct MemoryProbe {
        uint64_t (*freeBytes)();
        uint64_t (*availableBytes)();
        uint64_t (*totalBytes)();
    };
    static MemoryProbe systemMemory();

    struct Config {
        std::size_t initialArena = 4194304;
        std::size_t freshArena = 1048576;
        uint64_t lowMemoryThreshold = 2097152;
        MemoryProbe memory = systemMemory();
        // Whether the usage report prints (bit 0 of the logger's debug flags).
        bool (*statsEnabled)() = loggerStatsEnabled;
        // A monotonic clock in ms that spaces the memory checks.
        int64_t (*clockMs)() = steadyMs;
    };

    // What the heap holds, for the report, the console and tests.
    struct Stats {
        uint32_t carved[c_classCount]; // blocks ever cut from an arena, per class
        uint32_t freeCount[c_classCount];
        uint64_t bytesInUse; // managed blocks, headers included
        uint64_t bytesUnmanaged; // blocks of the C library, headers included
        uint64_t arenaLeft;
        uint32_t arenas;
        uint32_t rejectedFrees; // bad and repeated Deletes caught
    };

    static int64_t steadyMs();

    // The process-wide heap, initialised on first use and kept to the end.
    static CHeap* Instance()
    {
        CHeap* heap = g_HeapInstance.load(std::memory_order_acquire);
        return heap ? heap : Init();
    }

    // A heap of its own (tests, tools); the program uses Instance. Its
    // destructor returns its arenas: no block of it may be used afterwards.
    explicit CHeap(const Config& config);
    ~CHeap();
    CHeap(const CHeap&) = delete;
    CHeap& operator=(const CHeap&) = delete;

    // Data of at least size bytes; with zeroFill the whole class size is zero.
    // Null only when the system has no memory left.
    void* New(std::size_t size, bool zeroFill = false);
    // Null is ignored; blocks that are not in use here are logged and left.
    void Delete(void* block);

    // The class that serves size, -1 above the largest.
    static int ClassOf(std::size_t size);

    // The kernel's memory settings for the panel: a reserve of 4 MiB free
    // pages and dropped page caches. Called once by the program's start-up
    // rather than on the heap's first use, which happens in every binary
    // (tests, tools) before it knows its system root. Under an active system
    // root only the files below the root are written.
    static void PrepareSystemMemory();

    // The usage figures per class on the memory log (only while bit 0 of the
    // logger's debug flags is set).
    void PrintUsage();
    // The periodic check (every 10 s from the application): the report when
    // the available memory has fallen by a tenth of a KiB figure or new blocks
    // were carved since the last report.
    void CheckUsage();

    void SetLowMemoryThreshold(uint64_t bytes) { m_lowMemoryThreshold.store(bytes); }
    uint64_t GetLowMemoryThreshold() const { return m_lowMemoryThreshold.load(); }
    // Set once, when a block was carved while the system ran low on memory.
    bool IsLowMemory() const { return m_lowMemoryWarned.load(); }

    Stats GetStats();

    static std::atomic<CHeap*> g_HeapInstance;
    static std::atomic<bool> g_iAlreadyInitialized;

    // Classes whose blocks pass through the threads' caches.
    static constexpr int c_cachedClasses = 7;
    // Classes carved from the threads' runs, and the blocks of a run.
    static constexpr int c_runClasses = 2;
    static constexpr uint32_t c_runBlocks = 16;

private:
    struct Block;
    struct Notes;
    struct ThreadCache;
    struct CacheGuard;

    static CHeap* Init();
    void InitClassData(const Config& config);
    void TakeSemaphore();
    void GiveSemaphore();
    // The heap's mutex held for one scope.
    using Held = KvHeld<&CHeap::TakeSemaphore, &CHeap::GiveSemaphore>;
    // n bytes carved from the arena, null when no arena can be had.
    Block* GetBlock(std::size_t n, Notes& notes);
    // A block of class c from the thread's run, a fresh run taken when it is
    // spent; null when no arena can be had.
    Block* CarveFromRun(ThreadCache& cache, int c, Notes& notes);
    void CutRunRest(ThreadCache& cache, int c);
    bool NewArena(std::size_t bytes);
    void CutArenaRest();
    void CutFreeBlock(unsigned char* at, int c);
    void* NewUnmanaged(std::size_t size, bool zeroFill, Notes& notes);
    void Emit(const Notes& notes);
    // At most every c_lowMemoryCheckMs.
    void CheckLowMemory();
    static bool loggerStatsEnabled();
    // The calling thread's cache, bound to this heap; null once the thread's
    // cache is gone (while the thread ends).
    ThreadCache* CacheOf();
    ThreadCache* Bind(ThreadCache& cache);
    void Unbind(ThreadCache& cache);
    void Refill(ThreadCache& cache, int c);
    void* TakeCached(ThreadCache& cache, Block* block, int c, bool zeroFill);
    // New and Delete past the thread's cache: under the mutex, with notes.
    [[gnu::noinline]] void* NewLocked(std::size_t size, bool zeroFill, int c);
    [[gnu::noinline]] void DeleteLocked(Block* block);
    [[gnu::noinline]] void DrainHalf(ThreadCache& cache, int c);
    void Drain(ThreadCache& cache, int c, uint32_t keep);

    uint32_t m_classSizes[c_classCount];
    int m_classCount = c_classCount;
    Block* m_freeList[c_classCount];
    uint32_t m_carved[c_classCount];
    uint32_t m_carvedAtReport[c_classCount];
    std::mutex m_mutex;
    unsigned char* m_arena = nullptr; // next free byte of the current arena
    std::size_t m_arenaLeft = 0;
    void* m_arenas = nullptr; // chain of every arena taken
    uint32_t m_arenaCount = 0;
    uint32_t m_rejectedFrees = 0;
    std::size_t m_freshArena = 0;
    uint64_t m_bytesUnmanaged = 0;
    uint64_t m_bytesInUse = 0;
    std::atomic<uint64_t> m_lowMemoryThreshold { 0 };
    std::atomic<bool> m_lowMemoryWarned { false };
    // When the memory figures may be asked next (the clock's ms): they cost
    // a system call, and carves come in bursts.
    std::atomic<int64_t> m_lowMemoryNextCheckMs { 0 };
    uint64_t m_lastAvailableKb = ~uint64_t(0);
    MemoryProbe m_memory {};
    int64_t (*m_clockMs)() = nullptr;
    bool (*m_statsEnabled)() = nullptr;
    ThreadCache* m_caches = nullptr; // every thread cache bound to this heap

    static thread_local ThreadCache g_threadCache;
    static thread_local CacheGuard g_threadCacheGuard;
};
