// A set of slot numbers below a fixed size, as a bitmap with a second bitmap
// of its non-empty words: the first member at or after a slot and the last one
// before a slot are found with a few bit scans instead of a walk of the slots.
// The timer threads keep their ring's occupied slots and its due slots in two.
#pragma once

#include "base/GfAlloc.h"

#include <cstdint>
#include <vector>

class SlotBits {
public:
    static constexpr uint32_t c_none = UINT32_MAX;

    // Empty, for slots [0, size).
    void reset(uint32_t size);
    uint32_t size() const { return m_size; }
    bool empty() const { return m_count == 0; }
    uint32_t count() const { return m_count; }

    bool test(uint32_t slot) const { return (m_words[slot >> 6] >> (slot & 63)) & 1; }
    void set(uint32_t slot);
    void clear(uint32_t slot);

    // The first member at or after low; c_none.
    uint32_t firstFrom(uint32_t low) const;
    // The last member below high; c_none.
    uint32_t lastBefore(uint32_t high) const;
    // The first member from low on, else the first of all: the next in a ring.
    uint32_t nextInRing(uint32_t low) const;

private:
    std::vector<uint64_t, GfAlloc<uint64_t>> m_words;
    std::vector<uint64_t, GfAlloc<uint64_t>> m_summary; // bit w: m_words[w] != 0
    uint32_t m_size = 0;
    uint32_t m_count = 0;
};
