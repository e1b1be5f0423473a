// The entries of one port's channels or levels: one entry per registered
// element and number, by number, entries of one number in registration
// order. Entries live on the block heap and belong to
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
#include "base/GfAlloc.h"
#include "event/SortedTable.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

class VORPNotification;

template <class Entry> class PortEntryTable {
public:
    // Numbers are looked up in a sorted table of slots, one per number in
    // use; a slot keeps its number's entries in registration order, so a
    // registration appends to its slot and never moves the entries of the
    // other numbers (a project of thousands of pages registers the same
    // channels again and again).
    static constexpr uint32_t c_step = 32;

    PortEntryTable()
        : m_slots(c_step)
    {
    }
    ~PortEntryTable()
    {
        for (uint32_t i = 0; i < m_slots.size(); ++i)
            destroySlot(m_slots.at(i));
    }
    PortEntryTable(const PortEntryTable&) = delete;
    PortEntryTable& operator=(const PortEntryTable&) = delete;

    bool ok() const { return m_slots.ok(); }
    uint32_t size() const { return m_count; }

    // A new entry after the others of its number; sibling (when given) gets
    // the number's first entry before it, or null. Null when out of memory.
    Entry* add(uint16_t number, const Entry** sibling = nullptr)
    {
        void* block = CHeap::Instance()->New(sizeof(Entry), true);
        if (!block)
            return nullptr;
        Entry* entry = new (block) Entry(number);
        Slot* slot = m_slots.find(number);
        const Entry* first = slot ? slot->entries.front() : nullptr;
        if (first)
            entry->walk = first->walk;
        if (!slot) {
            void* slotBlock = CHeap::Instance()->New(sizeof(Slot), true);
            slot = slotBlock ? new (slotBlock) Slot(number) : nullptr;
            if (!slot || !m_slots.insertAt(m_slots.upperBound(number), slot)) {
                if (slot)
                    destroySlot(slot);
                destroy(entry);
                return nullptr;
            }
        }
        slot->entries.push_back(entry);
        ++m_count;
        ++m_version;
        if (sibling)
            *sibling = first;
        return entry;
    }

    // The number's first entry, or null.
    Entry* first(uint16_t number) const
    {
        Slot* slot = m_slots.find(number);
        return slot ? slot->entries.front() : nullptr;
    }

    // The number's entries that hold listener; all of them for null.
    void remove(uint16_t number, const VORPNotification* listener)
    {
        uint32_t at = m_slots.lowerBound(number);
        if (at >= m_slots.size() || m_slots.at(at)->sortKey() != number)
            return;
        Slot* slot = m_slots.at(at);
        auto& entries = slot->entries;
        for (size_t i = 0; i < entries.size();) {
            if (listener && entries[i]->listener != listener) {
                ++i;
                continue;
            }
            destroy(entries[i]);
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            --m_count;
            ++m_version;
        }
        if (entries.empty()) {
            m_slots.removeAt(at);
            destroySlot(slot);
        }
    }

    // The highest number from 1 to limit that has an entry, 0 if none.
    uint16_t highest(uint16_t limit) const
    {
        uint32_t i = m_slots.upperBound(limit);
        if (i == 0)
            return 0;
        int number = m_slots.at(i - 1)->sortKey();
        return number >= 1 ? static_cast<uint16_t>(number) : 0;
    }

    // The lowest number above `number` that has an entry, -1 if none.
    int nextNumber(int number) const
    {
        uint32_t i = m_slots.upperBound(number);
        return i < m_slots.size() ? m_slots.at(i)->sortKey() : -1;
    }

    // visit(entry) for every entry of the number, in table order (see above).
    template <class Visit> void walk(uint16_t number, Visit&& visit)
    {
        const uint64_t serial = ++m_walks;
        Slot* slot = m_slots.find(number);
        size_t i = 0;
        while (slot && i < slot->entries.size()) {
            Entry* entry = slot->entries[i];
            if (entry->walk > serial)
                return;
            if (entry->walk == serial) {
                ++i;
                continue;
            }
            entry->walk = serial;
            const uint64_t version = m_version;
            visit(*entry);
            // The entry, and its slot, may be gone now; only the table is
            // asked again.
            if (m_version == version) {
                ++i;
            } else {
                slot = m_slots.find(number);
                i = 0;
            }
        }
    }

private:
    struct Slot {
        explicit Slot(uint16_t n)
            : number(n)
        {
        }
        int sortKey() const { return number; }
        uint16_t number;
        std::vector<Entry*, GfAlloc<Entry*>> entries;
    };

    static void destroy(Entry* entry)
    {
        entry->~Entry();
        CHeap::Instance()->Delete(entry);
    }
    static void destroySlot(Slot* slot)
    {
        for (Entry* entry : slot->entries)
            destroy(entry);
        slot->~Slot();
        CHeap::Instance()->Delete(slot);
    }

    SortedTable<Slot> m_slots;
    uint32_t m_count = 0;
    uint64_t m_walks = 0;
    uint64_t m_version = 0;
};
