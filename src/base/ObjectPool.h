// Memory for the panel's many small model objects (states, buttons, pages),
// which a project load makes by the hundred thousand on one thread.
//
// Taken from the C library one by one, every fresh page they land on is a
// page fault on the loading thread at its first write (a third of its time
// for 5,000 pages). Here they are carved from slabs mapped for the purpose:
// the first of 1 MiB, each next one twice the size up to 4 MiB. From the
// third slab on, the pool's helper thread maps the next one with its pages
// made present (MAP_POPULATE) while the current one is used, so a long run
// of objects finds its pages there and the faults are paid off that thread.
// A small load stays in its first two slabs and never starts the helper, nor
// holds a slab of pages it does not use.
//
// Blocks are multiples of 16 bytes up to c_largest; a released block goes on
// the free list of its size and is the next one of that size taken. Slabs are
// never given back while the pool lives (the shared pool lives to the end).
// Larger sizes, and any request when no slab can be mapped, go to the global
// operator new. One mutex guards the lists and the slabs; the helper maps and
// faults with it released.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class ObjectPool {
public:
    static constexpr std::size_t c_granule = 16;
    static constexpr std::size_t c_largest = 2048;
    static constexpr std::size_t c_firstSlab = std::size_t(1) << 20;
    static constexpr std::size_t c_largestSlab = std::size_t(4) << 20;
    static constexpr std::size_t c_slabsBeforeHelper = 3;

    // The program's pool, made on first use and never destroyed.
    static ObjectPool& shared();

    ObjectPool() = default;
    // Waits for the helper and unmaps the slabs: no block of the pool may be
    // used afterwards.
    ~ObjectPool();
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // At least size bytes, aligned to 16; throws std::bad_alloc as new does.
    void* allocate(std::size_t size);
    // size is the one given to allocate (a sized delete's).
    void release(void* block, std::size_t size) noexcept;

    struct Stats {
        uint32_t slabs; // mapped, the current one included
        uint32_t slabsReadyAhead; // of them, mapped and faulted in by the helper
        uint64_t slabBytes;
    };
    Stats stats();
    // Blocks until the helper has no slab to make (tests).
    void waitForHelper();

private:
    static constexpr std::size_t c_classes = c_largest / c_granule + 1;

    // Under the mutex: the current slab is spent.
    bool nextSlab(std::unique_lock<std::mutex>& lock);
    void helper();

    std::mutex m_mutex;
    std::condition_variable m_wake; // the helper has a slab to make, or must stop
    std::condition_variable m_made; // the helper made one
    void* m_free[c_classes] = {};
    unsigned char* m_next = nullptr;
    std::size_t m_left = 0;
    std::size_t m_nextSize = c_firstSlab;
    void* m_ahead = nullptr; // made by the helper, not yet used
    std::size_t m_aheadSize = 0;
    std::size_t m_wanted = 0; // the size the helper is to make, 0 for none
    bool m_making = false;
    bool m_stopping = false;
    std::vector<std::pair<void*, std::size_t>> m_slabs;
    uint32_t m_readyAhead = 0;
    std::thread m_helper;
};

// The class operators new and delete of the pooled objects. Under the
// address sanitizer they stay the global allocator's, which watches each
// block for use after release and for leaks.
void* pooledNew(std::size_t size);
void pooledDelete(void* block, std::size_t size) noexcept;
