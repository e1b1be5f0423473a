/*
 * Serves a small block from the free list of its size class, else cuts it from the current slab,
 * and moves to another slab when too little is left. That slab is the one the helper left in
 * m_ahead, or one mapped on the spot. Requests to the helper go through m_wanted, and m_making
 * covers the time it maps with the mutex released.
 */
#include "base/ObjectPool.h"

#include <algorithm>
#include <new>
#include <sys/mman.h>
#include <system_error>

namespace {

void* mapSlab(std::size_t size, bool present)
{
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (present ? MAP_POPULATE : 0);
    void* slab = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, -1, 0);
    return slab == MAP_FAILED ? nullptr : slab;
}

std::size_t classOf(std::size_t size)
{
    // Rounds up to whole granules: 17 bytes give (17 + 15) / 16 = 2, a block of 32. Size 0 still
    // gets class 1, so every block has room for the free list's link.
    return std::max<std::size_t>(1, (size + ObjectPool::c_granule - 1) / ObjectPool::c_granule);
}

} // namespace

ObjectPool& ObjectPool::shared()
{
    // Never destroyed: model objects may be released until the very end.
    static ObjectPool* pool = new ObjectPool;
    return *pool;
}

ObjectPool::~ObjectPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex, so that the helper cannot miss it between testing its condition and
        // going to sleep.
        m_stopping = true;
    }
    m_wake.notify_all();
    // Joined before the unmapping, because a helper still at work may yet store a slab in m_ahead.
    if (m_helper.joinable())
        m_helper.join();
    for (const auto& [slab, size] : m_slabs)
        ::munmap(slab, size);
    if (m_ahead != nullptr)
        ::munmap(m_ahead, m_aheadSize);
}

void* ObjectPool::allocate(std::size_t size)
{
    if (size > c_largest)
        return ::operator new(size);
    const std::size_t c = classOf(size);
    const std::size_t bytes = c * c_granule;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (void* block = m_free[c]) {
        // A free block's first bytes hold the address of the next free one.
        m_free[c] = *static_cast<void**>(block);
        return block;
    }
    if (m_left < bytes && !nextSlab(lock)) {
        lock.unlock();
        // Asks for the whole class size, not just size: release() puts this block on the class's
        // list, where a later request may use all of it.
        return ::operator new(bytes);
    }
    void* block = m_next;
    m_next += bytes;
    m_left -= bytes;
    return block;
}

void ObjectPool::release(void* block, std::size_t size) noexcept
{
    if (block == nullptr)
        return;
    // The same test as in allocate(): size alone tells where the block came from, so a different
    // size here would send it to the wrong place.
    if (size > c_largest) {
        ::operator delete(block);
        return;
    }
    const std::size_t c = classOf(size);
    std::lock_guard<std::mutex> lock(m_mutex);
    *static_cast<void**>(block) = m_free[c];
    m_free[c] = block;
}

bool ObjectPool::nextSlab(std::unique_lock<std::mutex>&)
{
    // What is left of the spent slab (less than the largest block) stays unused.
    void* slab = m_ahead;
    std::size_t size = m_aheadSize;
    if (slab != nullptr) {
        m_ahead = nullptr;
        ++m_readyAhead;
    } else {
        // The helper is late or was never asked: this one faults in as used.
        size = m_nextSize;
        slab = mapSlab(size, false);
        if (slab == nullptr)
            return false;
        m_nextSize = std::min(size * 2, c_largestSlab);
    }
    m_slabs.emplace_back(slab, size);
    m_next = static_cast<unsigned char*>(slab);
    m_left = size;
    // A third slab means a run of objects is under way (a small project's
    // objects fit in the first two): the next one is made ready while this
    // one is used.
    if (m_slabs.size() >= c_slabsBeforeHelper && m_ahead == nullptr && m_wanted == 0 && !m_making) {
        // At most one slab is asked for or kept ahead at a time.
        if (!m_helper.joinable()) {
            try {
                // The new thread waits for the mutex held here, then finds m_wanted already set,
                // so the notify below need not reach it.
                m_helper = std::thread(&ObjectPool::helper, this);
            } catch (const std::system_error&) {
                return true; // no helper: the slabs fault in as used
            }
        }
        m_wanted = m_nextSize;
        m_nextSize = std::min(m_nextSize * 2, c_largestSlab);
        m_wake.notify_one();
    }
    return true;
}

void ObjectPool::helper()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_wanted != 0; });
        if (m_stopping)
            return;
        const std::size_t size = m_wanted;
        m_wanted = 0;
        // Changed together with m_wanted under one lock, so that waitForHelper() never sees the
        // helper idle while a slab is still due.
        m_making = true;
        lock.unlock();
        void* slab = mapSlab(size, true);
        lock.lock();
        m_making = false;
        // After a failed mapping m_ahead stays null, and the next nextSlab() maps for itself.
        if (slab != nullptr) {
            m_ahead = slab;
            m_aheadSize = size;
        }
        m_made.notify_all();
    }
}

ObjectPool::Stats ObjectPool::stats()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Stats stats {};
    stats.slabs = static_cast<uint32_t>(m_slabs.size());
    stats.slabsReadyAhead = m_readyAhead;
    // A slab still waiting in m_ahead is not counted until nextSlab() takes it.
    for (const auto& slab : m_slabs)
        stats.slabBytes += slab.second;
    return stats;
}

void ObjectPool::waitForHelper()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_made.wait(lock, [this] { return m_wanted == 0 && !m_making; });
}

void* pooledNew(std::size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    return ::operator new(size);
#else
    return ObjectPool::shared().allocate(size);
#endif
}

void pooledDelete(void* block, std::size_t size) noexcept
{
#if defined(__SANITIZE_ADDRESS__)
    ::operator delete(block, size);
#else
    ObjectPool::shared().release(block, size);
#endif
}
