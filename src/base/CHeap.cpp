#include "base/CHeap.h"

#include "base/Logger.h"
#include "kv/KvSystemStream.h"
#include "kv/kvHostAction.h"
#include "kv/kvMemInfo.h"
#include "kv/kvSysRoot.h"
#include "kv/kvTask.h"

#include <chrono>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unistd.h>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

// While a block is free its size field holds the link to the next free block
// of its class; the size is known from the class then.
struct CHeap::Block {
    uint16_t m_wSignature;
    uint16_t m_wUnused;
    uint32_t m_ulBlockSize; // type word
    union {
        uint64_t m_ulActualSize;
        Block* m_pNext;
    };

    unsigned char* data() { return reinterpret_cast<unsigned char*>(this) + c_headerSize; }
    static Block* of(void* data) { return reinterpret_cast<Block*>(static_cast<unsigned char*>(data) - c_headerSize); }

    // The type word is read and written atomically wherever a block may be in
    // the hands of another thread: the in-use bit decides which Delete frees it.
    std::atomic_ref<uint32_t> type() { return std::atomic_ref<uint32_t>(m_ulBlockSize); }
    // A block of class c leaves a free list.
    void setInUse(int c, uint32_t bytes)
    {
        m_wSignature = c_signature;
        m_wUnused = 0;
        type().store(static_cast<uint32_t>(c) | c_typeInUse, std::memory_order_relaxed);
        m_ulActualSize = bytes + c_headerSize;
    }

    enum class Claim { Won, Lost, Damaged };
    // Clears the in-use bit of a block whose type word read inUseType: of the
    // threads releasing it at once only one wins and may link it. The size is
    // read after the claim, when no other Delete can be linking the block; a
    // size that does not fit the class gives the block back as it was.
    Claim claim(uint32_t inUseType, std::size_t classBytes)
    {
        const uint32_t c = inUseType & ~c_typeInUse;
        if (!type().compare_exchange_strong(inUseType, c, std::memory_order_acq_rel, std::memory_order_relaxed))
            return Claim::Lost;
        if (m_ulActualSize == classBytes + c_headerSize)
            return Claim::Won;
        type().store(c | c_typeInUse, std::memory_order_relaxed);
        return Claim::Damaged;
    }
};
static_assert(std::atomic_ref<uint32_t>::is_always_lock_free
    && alignof(uint32_t) >= std::atomic_ref<uint32_t>::required_alignment);

// Log lines formed under the heap mutex and printed once it is released.
struct CHeap::Notes {
    struct Line {
        int level;
        char text[224];
    };
    Line lines[4];
    int count = 0;
    bool report = false;
    bool carved = false; // a block was cut from an arena

    void add(int level, const char* format, ...) __attribute__((format(printf, 3, 4)))
    {
        if (count == 4)
            return;
        va_list ap;
        va_start(ap, format);
        std::vsnprintf(lines[count].text, sizeof lines[count].text, format, ap);
        va_end(ap);
        lines[count++].level = level;
    }
};

// A thread's free blocks of the small classes. Only its thread touches the
// lists; the counts and the bytes are atomics (written by that thread alone)
// so that GetStats may read them from any thread.
struct CHeap::ThreadCache {
    std::atomic<CHeap*> owner;
    bool gone; // the thread is ending: no cache any more
    Block* head[c_cachedClasses];
    std::atomic<uint32_t> count[c_cachedClasses];
    std::atomic<int64_t> inUse; // bytes taken less bytes given back through this cache
    // The uncarved rest of the thread's runs, touched under the heap mutex.
    unsigned char* run[c_runClasses];
    uint32_t runLeft[c_runClasses]; // blocks
    ThreadCache* next; // in the owner's list

    void add(std::atomic<uint32_t>& n, int d)
    {
        n.store(n.load(std::memory_order_relaxed) + d, std::memory_order_relaxed);
    }
    void addBytes(int64_t d) { inUse.store(inUse.load(std::memory_order_relaxed) + d, std::memory_order_relaxed); }
};

// Gives the thread's cache back to its heap when the thread ends.
struct CHeap::CacheGuard {
    ~CacheGuard();
    bool armed = false;
};

thread_local constinit CHeap::ThreadCache CHeap::g_threadCache {};
thread_local CHeap::CacheGuard CHeap::g_threadCacheGuard;

CHeap::CacheGuard::~CacheGuard()
{
    if (CHeap* owner = g_threadCache.owner.load(std::memory_order_acquire))
        owner->Unbind(g_threadCache);
    g_threadCache.gone = true;
}

std::atomic<CHeap*> CHeap::g_HeapInstance { nullptr };
std::atomic<bool> CHeap::g_iAlreadyInitialized { false };

namespace {

constexpr std::size_t c_arenaLinkSize = CHeap::c_headerSize; // keeps the first block aligned

// Class of every size up to 2064 bytes in 16-byte steps; larger sizes walk the
// few classes above.
constexpr int c_tableLimit = 2064;
struct ClassTable {
    uint8_t index[c_tableLimit / 16 + 1];
    constexpr ClassTable()
        : index()
    {
        int c = 0;
        for (int step = 0; step <= c_tableLimit / 16; ++step) {
            while (CHeap::c_classSizes[c] < static_cast<uint32_t>(step * 16))
                ++c;
            index[step] = static_cast<uint8_t>(c);
        }
    }
};
constexpr ClassTable c_classTable;

// One open-write-close, as the kernel's control files want.
void writeControlFile(const char* systemPath, const char* text)
{
    if (KvSystemStream::writeString(systemPath, text) != 0)
        Logger::Instance()->Log(
            LogCat::Memory, LogLevel::Warn, "CHeap::PrepareSystemMemory cannot write %s", systemPath);
}

[[noreturn]] void outOfMemory(const char* function, int line)
{
    if (line)
        Logger::Instance()->Print("!!! %s malloc() out of memory at %d !!!\n", function, line);
    else
        Logger::Instance()->Print("!!! %s malloc() out of memory !!!\n", function);
    std::exit(1);
}

} // namespace

CHeap::MemoryProbe CHeap::systemMemory()
{
    return MemoryProbe { kvMemFreeGet, kvMemAvailableGet, kvMemTotalGet };
}

bool CHeap::loggerStatsEnabled()
{
    // Only a logger that exists already: the heap never makes one.
    Logger* logger = Logger::Existing();
    return logger && (logger->debugFlags() & 1);
}

CHeap* CHeap::Init()
{
    static std::once_flag once;
    std::call_once(once, [] {
        CHeap* heap = new (std::nothrow) CHeap(Config {});
        if (!heap)
            outOfMemory("static void CHeap::Init()", 0);
        g_HeapInstance.store(heap, std::memory_order_release);
    });
    return g_HeapInstance.load(std::memory_order_acquire);
}

CHeap::CHeap(const Config& config)
{
    static_assert(sizeof(Block) == c_headerSize && c_headerSize % c_alignment == 0,
        "the header keeps the data aligned for a pointer and a double");
    InitClassData(config);
}

CHeap::~CHeap()
{
    // Threads still holding a cache of this heap drop it on their next use.
    Held held(*this);
    for (ThreadCache* cache = m_caches; cache; cache = cache->next)
        cache->owner.store(nullptr, std::memory_order_release);
    m_caches = nullptr;
    held.release();
    while (m_arenas) {
        void* next = *static_cast<void**>(m_arenas);
        std::free(m_arenas);
        m_arenas = next;
    }
}

void CHeap::InitClassData(const Config& config)
{
    Held held(*this);
    m_freshArena = config.freshArena;
    if (!NewArena(config.initialArena))
        outOfMemory("void CHeap::InitClassData()", 227);
    m_lowMemoryThreshold.store(config.lowMemoryThreshold);
    m_lowMemoryWarned.store(false);
    m_memory = config.memory;
    m_clockMs = config.clockMs;
    m_statsEnabled = config.statsEnabled;
    std::memcpy(m_classSizes, c_classSizes, sizeof m_classSizes);
    for (int c = 0; c < c_classCount; ++c) {
        m_freeList[c] = nullptr;
        m_carved[c] = 0;
        m_carvedAtReport[c] = 0;
    }
    g_iAlreadyInitialized.store(true);
}

void CHeap::PrepareSystemMemory()
{
    writeControlFile("/proc/sys/vm/min_free_kbytes", "4096");
    kvHostSyncFileSystems();
    writeControlFile("/proc/sys/vm/drop_caches", "3");
}

void CHeap::TakeSemaphore()
{
    m_mutex.lock();
}

void CHeap::GiveSemaphore()
{
    m_mutex.unlock();
}

int CHeap::ClassOf(std::size_t size)
{
    if (size <= c_tableLimit)
        return c_classTable.index[(size + 15) / 16];
    for (int c = c_classTable.index[c_tableLimit / 16] + 1; c < c_classCount; ++c)
        if (size <= c_classSizes[c])
            return c;
    return -1;
}

// How many free blocks of a class a thread keeps: about 32 KiB of them, at
// least 8 and at most 64 (a table: the free path divides nothing).
struct CacheLimits {
    uint32_t limit[CHeap::c_cachedClasses];
    constexpr CacheLimits()
        : limit()
    {
        for (int c = 0; c < CHeap::c_cachedClasses; ++c) {
            const uint32_t n = 32768 / (CHeap::c_classSizes[c] + CHeap::c_headerSize);
            limit[c] = n < 8 ? 8 : n > 64 ? 64 : n;
        }
    }
};
constexpr CacheLimits c_cacheLimits;

static uint32_t cacheLimit(int c)
{
    return c_cacheLimits.limit[c];
}

CHeap::ThreadCache* CHeap::CacheOf()
{
    ThreadCache& cache = g_threadCache;
    if (cache.owner.load(std::memory_order_relaxed) == this)
        return &cache;
    return cache.gone ? nullptr : Bind(cache);
}

CHeap::ThreadCache* CHeap::Bind(ThreadCache& cache)
{
    g_threadCacheGuard.armed = true; // its destructor gives the cache back at the thread's end
    if (CHeap* previous = cache.owner.load(std::memory_order_acquire))
        previous->Unbind(cache);
    for (int c = 0; c < c_cachedClasses; ++c) {
        cache.head[c] = nullptr;
        cache.count[c].store(0, std::memory_order_relaxed);
    }
    cache.inUse.store(0, std::memory_order_relaxed);
    for (int c = 0; c < c_runClasses; ++c) {
        cache.run[c] = nullptr;
        cache.runLeft[c] = 0;
    }
    Held held(*this);
    cache.next = m_caches;
    m_caches = &cache;
    cache.owner.store(this, std::memory_order_release);
    return &cache;
}

// The cache's blocks and figures back to the shared lists.
void CHeap::Unbind(ThreadCache& cache)
{
    Held held(*this);
    for (ThreadCache** link = &m_caches; *link; link = &(*link)->next)
        if (*link == &cache) {
            *link = cache.next;
            break;
        }
    for (int c = 0; c < c_cachedClasses; ++c)
        Drain(cache, c, 0);
    for (int c = 0; c < c_runClasses; ++c)
        CutRunRest(cache, c);
    m_bytesInUse += static_cast<uint64_t>(cache.inUse.load(std::memory_order_relaxed));
    cache.inUse.store(0, std::memory_order_relaxed);
    cache.owner.store(nullptr, std::memory_order_release);
}

// Under the mutex: half a cache's worth from the shared list.
void CHeap::Refill(ThreadCache& cache, int c)
{
    uint32_t n = 0;
    const uint32_t want = cacheLimit(c) / 2;
    Block* first = m_freeList[c];
    Block* last = nullptr;
    for (Block* b = first; b && n < want; b = b->m_pNext, ++n)
        last = b;
    if (!last)
        return;
    m_freeList[c] = last->m_pNext;
    last->m_pNext = cache.head[c];
    cache.head[c] = first;
    cache.add(cache.count[c], static_cast<int>(n));
}

// Under the mutex: all but keep blocks of a class to the shared list.
void CHeap::Drain(ThreadCache& cache, int c, uint32_t keep)
{
    uint32_t n = cache.count[c].load(std::memory_order_relaxed);
    if (n <= keep)
        return;
    Block* kept = cache.head[c];
    Block** cut = &cache.head[c];
    for (uint32_t i = 0; i < keep; ++i)
        cut = &(*cut)->m_pNext;
    Block* first = *cut;
    Block* last = first;
    while (last->m_pNext)
        last = last->m_pNext;
    *cut = nullptr;
    last->m_pNext = m_freeList[c];
    m_freeList[c] = first;
    cache.head[c] = keep ? kept : nullptr;
    cache.count[c].store(keep, std::memory_order_relaxed);
}

// Under the mutex: the blocks a run has left, free blocks of its class.
void CHeap::CutRunRest(ThreadCache& cache, int c)
{
    const std::size_t n = m_classSizes[c] + c_headerSize;
    for (; cache.runLeft[c]; --cache.runLeft[c]) {
        CutFreeBlock(cache.run[c], c);
        cache.run[c] += n;
    }
    cache.run[c] = nullptr;
}

CHeap::Block* CHeap::CarveFromRun(ThreadCache& cache, int c, Notes& notes)
{
    const std::size_t n = m_classSizes[c] + c_headerSize;
    if (!cache.runLeft[c]) {
        // The arena's next blocks, as many as it holds up to a run.
        Block* first = GetBlock(n, notes);
        if (!first)
            return nullptr;
        std::size_t more = m_arenaLeft / n;
        if (more > c_runBlocks - 1)
            more = c_runBlocks - 1;
        m_arena += more * n;
        m_arenaLeft -= more * n;
        cache.run[c] = reinterpret_cast<unsigned char*>(first);
        cache.runLeft[c] = static_cast<uint32_t>(more + 1);
    }
    auto* block = reinterpret_cast<Block*>(cache.run[c]);
    ASAN_UNPOISON_MEMORY_REGION(block, c_headerSize);
    cache.run[c] += n;
    --cache.runLeft[c];
    notes.carved = true;
    return block;
}

// The cache's first block of class c, in use.
inline void* CHeap::TakeCached(ThreadCache& cache, Block* block, int c, bool zeroFill)
{
    cache.head[c] = block->m_pNext;
    cache.add(cache.count[c], -1);
    const uint32_t bytes = m_classSizes[c];
    ASAN_UNPOISON_MEMORY_REGION(block->data(), bytes);
    block->setInUse(c, bytes);
    if (zeroFill)
        std::memset(block->data(), 0, bytes);
    cache.addBytes(static_cast<int64_t>(bytes + c_headerSize));
    return block->data();
}

void* CHeap::New(std::size_t size, bool zeroFill)
{
    const int c = ClassOf(size);
    if (c >= 0 && c < c_cachedClasses) {
        ThreadCache& cache = g_threadCache;
        if (cache.owner.load(std::memory_order_relaxed) == this)
            if (Block* block = cache.head[c])
                return TakeCached(cache, block, c, zeroFill);
    }
    return NewLocked(size, zeroFill, c);
}

// Apart from New, so that the common case sets up no frame for the notes.
void* CHeap::NewLocked(std::size_t size, bool zeroFill, int c)
{
    ThreadCache* cache = c >= 0 && c < c_cachedClasses ? CacheOf() : nullptr;
    ThreadCache* runs = nullptr; // the thread's runs, for the classes carved from them
    if (cache) {
        // The class's cache is empty here (or was bound just now).
        runs = c < c_runClasses ? cache : nullptr;
        Held held(*this);
        Refill(*cache, c);
        held.release();
        if (Block* block = cache->head[c])
            return TakeCached(*cache, block, c, zeroFill);
        // Nothing free in the class: carved below, under the mutex.
    }
    Notes notes;
    void* result = nullptr;
    Held held(*this);
    if (c < 0) {
        result = NewUnmanaged(size, zeroFill, notes);
    } else {
        Block* block = m_freeList[c];
        if (block) {
            m_freeList[c] = block->m_pNext;
        } else if ((block = runs ? CarveFromRun(*runs, c, notes) : GetBlock(m_classSizes[c] + c_headerSize, notes))) {
            ++m_carved[c];
        } else {
            // No arena can be had: the C library may still serve this one.
            notes.add(LogLevel::Error, "CHeap::New(%ld): GetBlock failed (Task=[%s])", static_cast<long>(size),
                kvTaskNameGet());
            notes.report = true;
            result = NewUnmanaged(size, zeroFill, notes);
        }
        if (block) {
            ASAN_UNPOISON_MEMORY_REGION(block->data(), m_classSizes[c]);
            block->setInUse(c, m_classSizes[c]);
            if (zeroFill)
                std::memset(block->data(), 0, m_classSizes[c]);
            m_bytesInUse += block->m_ulActualSize;
            result = block->data();
        }
    }
    held.release();
    Emit(notes);
    return result;
}

void* CHeap::NewUnmanaged(std::size_t size, bool zeroFill, Notes& notes)
{
    notes.add(
        LogLevel::Warn, "CHeap::New(%ld): BLOCK_TYPE_UNMANAGED (Task=[%s])", static_cast<long>(size), kvTaskNameGet());
    notes.report = true;
    Block* block = size <= SIZE_MAX - c_headerSize ? static_cast<Block*>(std::malloc(size + c_headerSize)) : nullptr;
    if (!block) {
        notes.add(
            LogLevel::Error, "CHeap::New(%ld): malloc failed (Task=[%s])", static_cast<long>(size), kvTaskNameGet());
        return nullptr;
    }
    block->m_wSignature = c_signature;
    block->m_wUnused = 0;
    block->m_ulBlockSize = c_typeUnmanaged;
    block->m_ulActualSize = size + c_headerSize;
    if (zeroFill)
        std::memset(block->data(), 0, size);
    m_bytesUnmanaged += block->m_ulActualSize;
    return block->data();
}

void CHeap::Delete(void* data)
{
    if (!data)
        return;
    Block* block = Block::of(data);
    uint32_t type = block->type().load(std::memory_order_relaxed);
    const uint32_t cached = type & ~c_typeInUse;
    if (block->m_wSignature == c_signature && (type & c_typeInUse) && cached < c_cachedClasses) {
        ThreadCache* cache = CacheOf();
        if (cache && block->claim(type, m_classSizes[cached]) == Block::Claim::Won) {
            block->m_pNext = cache->head[cached];
            cache->head[cached] = block;
            ASAN_POISON_MEMORY_REGION(block->data(), m_classSizes[cached]);
            cache->addBytes(-static_cast<int64_t>(m_classSizes[cached] + c_headerSize));
            cache->add(cache->count[cached], 1);
            if (cache->count[cached].load(std::memory_order_relaxed) > cacheLimit(static_cast<int>(cached)))
                DrainHalf(*cache, static_cast<int>(cached));
            return;
        }
        // Released by another thread first, or a damaged header: told below.
    }
    DeleteLocked(block);
}

void CHeap::DrainHalf(ThreadCache& cache, int c)
{
    Held held(*this);
    Drain(cache, c, cacheLimit(c) / 2);
}

// Apart from Delete, so that the common case sets up no frame for the notes.
void CHeap::DeleteLocked(Block* block)
{
    Notes notes;
    Held held(*this);
    const uint32_t type = block->type().load(std::memory_order_relaxed);
    const int c = static_cast<int>(type & ~c_typeInUse);
    Block::Claim claim = Block::Claim::Lost;
    if (block->m_wSignature == c_signature && type != c_typeUnmanaged && (type & c_typeInUse) && c < m_classCount)
        claim = block->claim(type, m_classSizes[c]);
    if (block->m_wSignature != c_signature || claim == Block::Claim::Damaged) {
        // A foreign pointer, or a header overwritten by the block before it.
        notes.add(LogLevel::Error,
            "CHeap::Delete Attempting to delete invalid block %.8" PRIXPTR
            " m_wSignature[%04x], m_ulBlockSize[%04x], m_ulActualSize[%08" PRIx64 "]",
            reinterpret_cast<uintptr_t>(block), block->m_wSignature, type, block->m_ulActualSize);
    } else if (type == c_typeUnmanaged) {
        m_bytesUnmanaged -= block->m_ulActualSize;
        std::free(block);
    } else if (c >= m_classCount && (type & c_typeInUse)) {
        notes.add(LogLevel::Warn, "CHeap::Delete - Block type=%d too large", c);
    } else if (claim == Block::Claim::Lost) {
        // Free already, or freed by another thread since the type was read.
        notes.add(LogLevel::Error, "CHeap::Delete - Block %.8" PRIXPTR " already deleted",
            reinterpret_cast<uintptr_t>(block));
    } else {
        m_bytesInUse -= block->m_ulActualSize;
        block->m_pNext = m_freeList[c];
        m_freeList[c] = block;
        ASAN_POISON_MEMORY_REGION(block->data(), m_classSizes[c]);
    }
    if (notes.count)
        ++m_rejectedFrees;
    held.release();
    Emit(notes);
}

bool CHeap::NewArena(std::size_t bytes)
{
    auto* arena = static_cast<unsigned char*>(std::malloc(bytes + c_arenaLinkSize));
    if (!arena)
        return false;
    *reinterpret_cast<void**>(arena) = m_arenas;
    m_arenas = arena;
    ++m_arenaCount;
    m_arena = arena + c_arenaLinkSize;
    m_arenaLeft = bytes;
    ASAN_POISON_MEMORY_REGION(m_arena, m_arenaLeft);
    return true;
}

// Under the mutex: a block of class c cut at `at`, free on its class's list.
void CHeap::CutFreeBlock(unsigned char* at, int c)
{
    auto* block = reinterpret_cast<Block*>(at);
    ASAN_UNPOISON_MEMORY_REGION(block, c_headerSize);
    block->m_wSignature = c_signature;
    block->m_wUnused = 0;
    block->m_ulBlockSize = static_cast<uint32_t>(c);
    block->m_pNext = m_freeList[c];
    m_freeList[c] = block;
    ++m_carved[c];
}

// What is left of a spent arena becomes free blocks, the largest that fit
// first, so that none of it is lost.
void CHeap::CutArenaRest()
{
    for (int c = m_classCount - 1; c >= 0; --c) {
        std::size_t n = m_classSizes[c] + c_headerSize;
        while (m_arenaLeft >= n) {
            CutFreeBlock(m_arena, c);
            m_arena += n;
            m_arenaLeft -= n;
        }
    }
}

CHeap::Block* CHeap::GetBlock(std::size_t n, Notes& notes)
{
    if (m_arenaLeft < n) {
        notes.add(LogLevel::Diag, "CHeap::GetBlock(%ld) exceeds m_memoryOsSize(%ld) allocating (%d)",
            static_cast<long>(n), static_cast<long>(m_arenaLeft), static_cast<int>(m_freshArena));
        notes.report = true;
        CutArenaRest();
        // An arena always holds the block it is taken for, the largest class
        // included.
        if (!NewArena(n > m_freshArena ? n : m_freshArena)) {
            notes.add(
                LogLevel::Error, "!!! %s malloc() out of memory at %d !!!\n", "UBYTE* CHeap::GetBlock(ULONG)", 486);
            return nullptr;
        }
    }
    auto* block = reinterpret_cast<Block*>(m_arena);
    ASAN_UNPOISON_MEMORY_REGION(block, c_headerSize);
    m_arena += n;
    m_arenaLeft -= n;
    notes.carved = true;
    return block;
}

// After a carve, with the heap unlocked: the figures come from a system call
// and a file.
void CHeap::CheckLowMemory()
{
    uint64_t threshold = m_lowMemoryThreshold.load();
    if (!threshold || m_lowMemoryWarned.load())
        return;
    const int64_t now = m_clockMs();
    int64_t next = m_lowMemoryNextCheckMs.load();
    if (now < next || !m_lowMemoryNextCheckMs.compare_exchange_strong(next, now + c_lowMemoryCheckMs))
        return;
    if (m_memory.freeBytes() >= threshold)
        return;
    uint64_t available = m_memory.availableBytes();
    bool warned = false;
    if (available >= threshold || !m_lowMemoryWarned.compare_exchange_strong(warned, true))
        return;
    Logger::Instance()->Log(LogCat::Memory, LogLevel::Warn,
        "CHeap::GetBlock DANGER: Low Memory Condition; Bytes avail[%" PRIu64 "] left of Total[%" PRIu64 "]", available,
        m_memory.totalBytes());
}

int64_t CHeap::steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CHeap::Emit(const Notes& notes)
{
    if (notes.carved)
        CheckLowMemory();
    for (int i = 0; i < notes.count; ++i) {
        if (notes.lines[i].text[0] == '!')
            Logger::Instance()->Print("%s", notes.lines[i].text);
        else
            Logger::Instance()->Log(LogCat::Memory, notes.lines[i].level, "%s", notes.lines[i].text);
    }
    if (notes.report)
        PrintUsage();
}

void CHeap::PrintUsage()
{
    if (!m_statsEnabled || !m_statsEnabled())
        return;
    uint32_t carved[c_classCount];
    Held held(*this);
    std::memcpy(carved, m_carved, sizeof carved);
    std::memcpy(m_carvedAtReport, m_carved, sizeof carved);
    held.release();
    for (int c = 0; c < c_classCount; ++c) {
        uint64_t blockSize = c_classSizes[c] + c_headerSize;
        Logger::Instance()->Log(LogCat::Memory, LogLevel::Diag, "-- Block=%d  Size=%5XH  Count=%5d  Total=%5dK", c,
            static_cast<unsigned>(blockSize), static_cast<int>(carved[c]),
            static_cast<int>(carved[c] * blockSize / 1024));
    }
}

void CHeap::CheckUsage()
{
    uint64_t availableKb = m_memory.availableBytes() / 1024;
    bool fallen = false;
    bool carvedSince = false;
    Held held(*this);
    if (availableKb / 10 < m_lastAvailableKb / 10) {
        m_lastAvailableKb = availableKb;
        fallen = true;
    }
    for (int c = 0; c < c_classCount; ++c)
        carvedSince = carvedSince || m_carved[c] != m_carvedAtReport[c];
    held.release();
    if (fallen || carvedSince)
        PrintUsage();
}

CHeap::Stats CHeap::GetStats()
{
    Stats s {};
    Held held(*this);
    uint64_t inUse = m_bytesInUse;
    for (int c = 0; c < c_classCount; ++c) {
        s.carved[c] = m_carved[c];
        uint32_t n = 0;
        for (Block* b = m_freeList[c]; b; b = b->m_pNext)
            ++n;
        s.freeCount[c] = n;
    }
    for (const ThreadCache* cache = m_caches; cache; cache = cache->next) {
        for (int c = 0; c < c_cachedClasses; ++c)
            s.freeCount[c] += cache->count[c].load(std::memory_order_relaxed);
        inUse += static_cast<uint64_t>(cache->inUse.load(std::memory_order_relaxed));
    }
    s.bytesInUse = inUse;
    s.bytesUnmanaged = m_bytesUnmanaged;
    s.arenaLeft = m_arenaLeft;
    s.arenas = m_arenaCount;
    s.rejectedFrees = m_rejectedFrees;
    return s;
}
