// The entries of one port's channels or levels: one entry per registered
// element and number, sorted by number, entries of one number next to each
// other in registration order. Entries live on the block heap and belong to
// the table. Not locked: the port data's lock guards it.
//
// Walks that call out. walk() visits the entries of one number in order and
// may call an element from each visit; the element may register and
// unregister (entries move or vanish) or set the same number again. So every
// walk carries a serial number that it stamps on each entry before visiting
// it: after a visit that changed the table the walk looks its number up again
// and skips the entries already stamped, and when it meets an entry stamped
// by a later walk, that newer walk has delivered its value to every entry of
// the number and the older one stops. A new entry takes the stamp of its
// number's first entry, so a walk in progress treats it as visited.
//
// Entry: constructible from its number, with members `listener`
// (VORPNotification*) and `walk` (uint64_t), and sortKey() giving the number.
#pragma once

#include "base/CHeap.h"
#include "event/SortedTable.h"

#include <cstdint>
#include <new>

class VORPNotification;

template <class Entry> class PortEntryTable {
public:
    static constexpr uint32_t c_step = 32;

    PortEntryTable()
        : m_table(c_step)
    {
    }
    ~PortEntryTable()
    {
        for (uint32_t i = 0; i < m_table.size(); ++i)
            destroy(m_table.at(i));
    }
    PortEntryTable(const PortEntryTable&) = delete;
    PortEntryTable& operator=(const PortEntryTable&) = delete;

    bool ok() const { return m_table.ok(); }
    uint32_t size() const { return m_table.size(); }

    // A new entry after the others of its number; sibling (when given) gets
    // the number's first entry before it, or null. Null when out of memory.
    Entry* add(uint16_t number, const Entry** sibling = nullptr)
    {
        void* block = CHeap::Instance()->New(sizeof(Entry), true);
        if (!block)
            return nullptr;
        Entry* entry = new (block) Entry(number);
        const Entry* first = m_table.find(number);
        if (first)
            entry->walk = first->walk;
        if (!m_table.insertAt(m_table.upperBound(number), entry)) {
            destroy(entry);
            return nullptr;
        }
        ++m_version;
        if (sibling)
            *sibling = first;
        return entry;
    }

    // The number's first entry, or null.
    Entry* first(uint16_t number) const { return m_table.find(number); }

    // The number's entries that hold listener; all of them for null.
    void remove(uint16_t number, const VORPNotification* listener)
    {
        for (uint32_t i = m_table.lowerBound(number); i < m_table.size() && m_table.at(i)->sortKey() == number;) {
            Entry* entry = m_table.at(i);
            if (listener && entry->listener != listener) {
                ++i;
                continue;
            }
            m_table.removeAt(i);
            destroy(entry);
            ++m_version;
        }
    }

    // The highest number from 1 to limit that has an entry, 0 if none.
    uint16_t highest(uint16_t limit) const
    {
        uint32_t i = m_table.upperBound(limit);
        if (i == 0)
            return 0;
        int number = m_table.at(i - 1)->sortKey();
        return number >= 1 ? static_cast<uint16_t>(number) : 0;
    }

    // The lowest number above `number` that has an entry, -1 if none.
    int nextNumber(int number) const
    {
        uint32_t i = m_table.upperBound(number);
        return i < m_table.size() ? m_table.at(i)->sortKey() : -1;
    }

    // visit(entry) for every entry of the number, in table order (see above).
    template <class Visit> void walk(uint16_t number, Visit&& visit)
    {
        const uint64_t serial = ++m_walks;
        uint32_t i = m_table.lowerBound(number);
        while (i < m_table.size() && m_table.at(i)->sortKey() == number) {
            Entry* entry = m_table.at(i);
            if (entry->walk > serial)
                return;
            if (entry->walk == serial) {
                ++i;
                continue;
            }
            entry->walk = serial;
            const uint64_t version = m_version;
            visit(*entry);
            // The entry may be gone now; only the table is asked again.
            i = m_version == version ? i + 1 : m_table.lowerBound(number);
        }
    }

private:
    static void destroy(Entry* entry)
    {
        entry->~Entry();
        CHeap::Instance()->Delete(entry);
    }

    SortedTable<Entry> m_table;
    uint64_t m_walks = 0;
    uint64_t m_version = 0;
};
