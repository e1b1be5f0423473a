// A sorted array of pointers on the block heap, the dispatchers' port tables
// and entry tables: binary search by the items' sortKey(), insertion and
// removal at a position, growth in fixed steps (new capacity = (old / step
// + 1) * step) so that reallocations stay rare. It does not own the items.
// Not locked: its owner's lock guards it.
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
        uint32_t low = 0;
        uint32_t high = m_count;
        while (low < high) {
            uint32_t mid = low + (high - low) / 2;
            if (m_items[mid]->sortKey() < key)
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    }
    // The first position whose key is above key.
    uint32_t upperBound(int key) const
    {
        uint32_t low = 0;
        uint32_t high = m_count;
        while (low < high) {
            uint32_t mid = low + (high - low) / 2;
            if (m_items[mid]->sortKey() <= key)
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    }
    // The first item of the key, or null.
    T* find(int key) const
    {
        uint32_t i = lowerBound(key);
        return i < m_count && m_items[i]->sortKey() == key ? m_items[i] : nullptr;
    }

    // False when the table is full and cannot grow.
    bool insertAt(uint32_t pos, T* item)
    {
        if (m_count == m_capacity && !grow())
            return false;
        std::memmove(m_items + pos + 1, m_items + pos, (m_count - pos) * sizeof(T*));
        m_items[pos] = item;
        ++m_count;
        return true;
    }
    void removeAt(uint32_t pos)
    {
        std::memmove(m_items + pos, m_items + pos + 1, (m_count - pos - 1) * sizeof(T*));
        --m_count;
    }

private:
    bool grow()
    {
        uint32_t capacity = (m_capacity / m_step + 1) * m_step;
        auto* items = static_cast<T**>(CHeap::Instance()->New(capacity * sizeof(T*), false));
        if (!items)
            return false;
        if (m_count)
            std::memcpy(items, m_items, m_count * sizeof(T*));
        CHeap::Instance()->Delete(m_items);
        m_items = items;
        m_capacity = capacity;
        return true;
    }

    uint32_t m_step;
    T** m_items = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};
