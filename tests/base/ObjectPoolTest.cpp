// The model objects' pool: blocks by size, released blocks taken again, and
// the slabs of a long run of blocks made ready ahead by its helper.
#include "base/ObjectPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

TEST(ObjectPool, BlocksAreAlignedApartAndTakenAgainOnceReleased)
{
    struct Case {
        std::size_t size;
        bool pooled; // a released block is the next one of its size
    };
    const Case cases[] = { { 1, true }, { 16, true }, { 472, true }, { 680, true }, { ObjectPool::c_largest, true },
        { ObjectPool::c_largest + 1, false } };
    ObjectPool pool;
    for (const Case& c : cases) {
        void* first = pool.allocate(c.size);
        void* second = pool.allocate(c.size);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first, second);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(second) % 16, 0u) << c.size;
        std::memset(first, 0xA5, c.size);
        std::memset(second, 0x5A, c.size);
        EXPECT_EQ(static_cast<unsigned char*>(first)[c.size - 1], 0xA5) << c.size;
        pool.release(first, c.size);
        void* again = pool.allocate(c.size);
        if (c.pooled) {
            EXPECT_EQ(again, first) << c.size;
        }
        pool.release(again, c.size);
        pool.release(second, c.size);
    }
    // Only the pooled sizes took a slab, and one was enough.
    EXPECT_EQ(pool.stats().slabs, 1u);
}

TEST(ObjectPool, ARunOfBlocksFindsItsSlabsMadeAhead)
{
    constexpr std::size_t c_size = 680;
    ObjectPool pool;
    std::set<uintptr_t> seen;
    std::vector<void*> blocks;
    // A small run stays in the first two slabs and starts no helper.
    const std::size_t smallRun = ObjectPool::c_firstSlab / 688 + 2 * ObjectPool::c_firstSlab / 688;
    for (std::size_t i = 0; i < smallRun; ++i)
        blocks.push_back(pool.allocate(c_size));
    EXPECT_EQ(pool.stats().slabs, 2u);
    EXPECT_EQ(pool.stats().slabsReadyAhead, 0u);
    // Past them the third slab is mapped when needed and every one after it
    // was made ahead: the test waits for the helper before each is needed.
    while (pool.stats().slabs < 5) {
        pool.waitForHelper();
        blocks.push_back(pool.allocate(c_size));
    }
    const ObjectPool::Stats stats = pool.stats();
    EXPECT_EQ(stats.slabsReadyAhead, 2u);
    EXPECT_EQ(stats.slabBytes, (1u + 2u + 4u + 4u + 4u) << 20);
    for (void* block : blocks) {
        std::memset(block, 0x11, c_size);
        EXPECT_TRUE(seen.insert(reinterpret_cast<uintptr_t>(block)).second);
    }
    for (void* block : blocks)
        pool.release(block, c_size);
}

} // namespace
