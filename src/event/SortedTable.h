// A sorted array of pointers on the block heap, the dispatchers' port tables
// and entry tables: binary search by the items' sortKey(), insertion and
// removal at a position, growth in fixed steps (new capacity = (old / step
// + 1) * step) so that reallocations stay rare. It does not own the items.
// Not locked: its owner's lock guards it.
//
// Each item's key is copied into an array beside the pointers when it is
// inserted (an item's key must not change while it is in the table), so a
// search reads one small array and no item, and runs without branches on the
// keys: a dispatch looks a port and a number up for every message, and a
// search that followed each probe's pointer missed the cache at every step.
#pragma once

#include "base/CHeap.h"

#include <cstdint>
#include <cstring>

template <class T> class SortedTable {
public:
    // Starts with room for one step; with none when that cannot be had
    // (ok() false), and tries again at the first insertion.
    explicit SortedTable(uint32_t step)
        : m_step(step)
    {
        grow();
    }
    ~SortedTable() { CHeap::Instance()->Delete(m_items); }
    SortedTable(const SortedTable&) = delete;
    SortedTable& operator=(const SortedTable&) = delete;

    bool ok() const { return m_items != nullptr; }
    uint32_t size() const { return m_count; }
    uint32_t capacity() const { return m_capacity; }
    T* at(uint32_t i) const { return m_items[i]; }

    // The first position whose key is not below key.
    uint32_t lowerBound(int key) const
    {
        return bound([key](int k) { return k < key; });
    }
    // The first position whose key is above key.
    uint32_t upperBound(int key) const
    {
        return bound([key](int k) { return k <= key; });
    }
    // The first item of the key, or null.
    T* find(int key) const
    {
        // Ports and channels are mostly numbered densely from the first: try
        // the place the key has when they are before searching.
        if (m_count != 0) {
            const int64_t guess = int64_t(key) - m_keys[0];
            if (guess >= 0 && guess < m_count && m_keys[guess] == key && (guess == 0 || m_keys[guess - 1] != key))
                return m_items[guess];
        }
        uint32_t i = lowerBound(key);
        return i < m_count && m_keys[i] == key ? m_items[i] : nullptr;
    }

    // False when the table is full and cannot grow.
    bool insertAt(uint32_t pos, T* item)
    {
        if (m_count == m_capacity && !grow())
            return false;
        std::memmove(m_items + pos + 1, m_items + pos, (m_count - pos) * sizeof(T*));
        std::memmove(m_keys + pos + 1, m_keys + pos, (m_count - pos) * sizeof(int));
        m_items[pos] = item;
        m_keys[pos] = item->sortKey();
        ++m_count;
        return true;
    }
    void removeAt(uint32_t pos)
    {
        std::memmove(m_items + pos, m_items + pos + 1, (m_count - pos - 1) * sizeof(T*));
        std::memmove(m_keys + pos, m_keys + pos + 1, (m_count - pos - 1) * sizeof(int));
        --m_count;
    }

private:
    // The first position whose key fails below(key); the keys are sorted, so
    // below holds for a prefix. The step halves the range whatever the
    // comparison says, so the loop runs log2(count) times and the comparison
    // becomes a conditional move.
    template <class Below> uint32_t bound(Below below) const
    {
        if (m_count == 0)
            return 0;
        const int* base = m_keys;
        uint32_t n = m_count;
        while (n > 1) {
            const uint32_t half = n / 2;
            base = below(base[half]) ? base + half : base;
            n -= half;
        }
        return static_cast<uint32_t>(base - m_keys) + (below(*base) ? 1 : 0);
    }

    // The pointers, then the keys, in one block.
    bool grow()
    {
        uint32_t capacity = (m_capacity / m_step + 1) * m_step;
        void* block = CHeap::Instance()->New(capacity * (sizeof(T*) + sizeof(int)), false);
        if (!block)
            return false;
        auto* items = static_cast<T**>(block);
        auto* keys = reinterpret_cast<int*>(items + capacity);
        if (m_count) {
            std::memcpy(items, m_items, m_count * sizeof(T*));
            std::memcpy(keys, m_keys, m_count * sizeof(int));
        }
        CHeap::Instance()->Delete(m_items);
        m_items = items;
        m_keys = keys;
        m_capacity = capacity;
        return true;
    }

    uint32_t m_step;
    T** m_items = nullptr;
    int* m_keys = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};
