// The slot set's searches against a plain walk of a vector of flags, for sizes
// below a word, of a few words and of several summary words.
#include "base/SlotBits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

uint32_t walkFirstFrom(const std::vector<bool>& flags, uint32_t low)
{
    for (uint32_t slot = low; slot < flags.size(); ++slot)
        if (flags[slot])
            return slot;
    return SlotBits::c_none;
}

uint32_t walkLastBefore(const std::vector<bool>& flags, uint32_t high)
{
    for (uint32_t slot = std::min<uint32_t>(high, static_cast<uint32_t>(flags.size())); slot-- > 0;)
        if (flags[slot])
            return slot;
    return SlotBits::c_none;
}

class SlotBitsSizes : public ::testing::TestWithParam<uint32_t> { };

TEST_P(SlotBitsSizes, SearchesAgreeWithAWalkThroughRandomSetsAndClears)
{
    const uint32_t size = GetParam();
    SlotBits bits;
    bits.reset(size);
    std::vector<bool> flags(size, false);
    uint32_t count = 0;
    uint32_t seed = 777;
    auto random = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 20000; ++step) {
        const uint32_t slot = random(size);
        // Sparse and dense phases: set more often in the second half.
        const bool set = random(10) < (step < 10000 ? 3u : 7u);
        if (set) {
            count += flags[slot] ? 0 : 1;
            flags[slot] = true;
            bits.set(slot);
        } else {
            count -= flags[slot] ? 1 : 0;
            flags[slot] = false;
            bits.clear(slot);
        }
        ASSERT_EQ(bits.count(), count);
        ASSERT_EQ(bits.empty(), count == 0);
        const uint32_t probe = random(size + 2);
        ASSERT_EQ(bits.test(slot), flags[slot]);
        ASSERT_EQ(bits.firstFrom(probe), walkFirstFrom(flags, probe)) << "from " << probe;
        ASSERT_EQ(bits.lastBefore(probe), walkLastBefore(flags, probe)) << "before " << probe;
        const uint32_t ring = probe < size ? probe : 0;
        uint32_t next = walkFirstFrom(flags, ring);
        if (next == SlotBits::c_none)
            next = walkFirstFrom(flags, 0);
        ASSERT_EQ(bits.nextInRing(ring), next) << "ring from " << ring;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SlotBitsSizes, ::testing::Values(8u, 64u, 200u, 2048u, 4096u, 12288u));

TEST(SlotBits, ResetEmptiesAndResizes)
{
    SlotBits bits;
    bits.reset(128);
    bits.set(5);
    bits.set(127);
    EXPECT_EQ(bits.lastBefore(128), 127u);
    bits.reset(16);
    EXPECT_TRUE(bits.empty());
    EXPECT_EQ(bits.size(), 16u);
    EXPECT_EQ(bits.firstFrom(0), SlotBits::c_none);
    EXPECT_EQ(bits.lastBefore(16), SlotBits::c_none);
    EXPECT_EQ(bits.nextInRing(3), SlotBits::c_none);
}

} // namespace
