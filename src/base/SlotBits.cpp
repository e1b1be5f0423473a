#include "base/SlotBits.h"

#include <bit>

void SlotBits::reset(uint32_t size)
{
    m_size = size;
    m_count = 0;
    const uint32_t words = (size + 63) / 64;
    m_words.assign(words, 0);
    m_summary.assign((words + 63) / 64, 0);
}

void SlotBits::set(uint32_t slot)
{
    uint64_t& word = m_words[slot >> 6];
    const uint64_t bit = uint64_t(1) << (slot & 63);
    if (word & bit)
        return;
    word |= bit;
    ++m_count;
    m_summary[slot >> 12] |= uint64_t(1) << ((slot >> 6) & 63);
}

void SlotBits::clear(uint32_t slot)
{
    uint64_t& word = m_words[slot >> 6];
    const uint64_t bit = uint64_t(1) << (slot & 63);
    if (!(word & bit))
        return;
    word &= ~bit;
    --m_count;
    if (word == 0)
        m_summary[slot >> 12] &= ~(uint64_t(1) << ((slot >> 6) & 63));
}

uint32_t SlotBits::firstFrom(uint32_t low) const
{
    if (low >= m_size || m_count == 0)
        return c_none;
    uint32_t w = low >> 6;
    const uint64_t here = m_words[w] & (~uint64_t(0) << (low & 63));
    if (here)
        return (w << 6) + static_cast<uint32_t>(std::countr_zero(here));
    // The next non-empty word after w, through the summary.
    ++w;
    for (uint32_t s = w >> 6; s < m_summary.size(); ++s) {
        uint64_t bits = m_summary[s];
        if (s == w >> 6)
            bits &= ~uint64_t(0) << (w & 63);
        if (bits) {
            const uint32_t word = (s << 6) + static_cast<uint32_t>(std::countr_zero(bits));
            return (word << 6) + static_cast<uint32_t>(std::countr_zero(m_words[word]));
        }
    }
    return c_none;
}

uint32_t SlotBits::lastBefore(uint32_t high) const
{
    if (high == 0 || m_count == 0)
        return c_none;
    if (high > m_size)
        high = m_size;
    const uint32_t last = high - 1;
    uint32_t w = last >> 6;
    const uint64_t here = m_words[w] & (~uint64_t(0) >> (63 - (last & 63)));
    if (here)
        return (w << 6) + 63 - static_cast<uint32_t>(std::countl_zero(here));
    // The previous non-empty word before w, through the summary.
    for (uint32_t s = (w >> 6) + 1; s-- > 0;) {
        uint64_t bits = m_summary[s];
        if (s == w >> 6)
            bits &= (w & 63) ? ~uint64_t(0) >> (64 - (w & 63)) : 0;
        if (bits) {
            const uint32_t word = (s << 6) + 63 - static_cast<uint32_t>(std::countl_zero(bits));
            return (word << 6) + 63 - static_cast<uint32_t>(std::countl_zero(m_words[word]));
        }
    }
    return c_none;
}

uint32_t SlotBits::nextInRing(uint32_t low) const
{
    const uint32_t slot = firstFrom(low);
    return slot != c_none ? slot : firstFrom(0);
}
