// The store behind the registries that keep their entries by number (fonts,
// text effects, popup effects): a table indexed by number that grows to
// number + 1 slots on demand, where a later entry of a number replaces the
// earlier one, and a number without an entry is answered by slot 1.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

template <class Entry> class NumberedEntryTable {
public:
    static constexpr std::size_t c_reservedSlots = 50;
    // Numbers come from project files: one far beyond any real project must
    // not grow the table to gigabytes.
    static constexpr std::uint32_t c_maxNumber = 65535;
    static bool accepts(std::uint32_t number) { return number <= c_maxNumber; }

    NumberedEntryTable() { m_slots.reserve(c_reservedSlots); }

    // Stores entry at number and returns the entry it replaces, if any (the
    // caller reports and destroys it).
    std::unique_ptr<Entry> store(std::uint32_t number, std::unique_ptr<Entry> entry)
    {
        if (number > m_highest || m_slots.empty()) {
            m_slots.resize(std::size_t(number) + 1);
            m_highest = std::max(m_highest, number);
        }
        std::unique_ptr<Entry> replaced = std::move(m_slots[number]);
        m_slots[number] = std::move(entry);
        return replaced;
    }
    // The entry of number, else the entry in slot 1 (which may be empty)
    // when there are two slots or more, else null.
    Entry* lookup(std::uint32_t number) const
    {
        if (number < m_slots.size() && m_slots[number])
            return m_slots[number].get();
        return m_slots.size() >= 2 ? m_slots[1].get() : nullptr;
    }
    // Every slot, from 0 upwards; the registry may empty slots.
    std::vector<std::unique_ptr<Entry>>& slots() { return m_slots; }
    const std::vector<std::unique_ptr<Entry>>& slots() const { return m_slots; }
    std::uint32_t highest() const { return m_highest; }
    // The entries, for the caller to destroy; the table is empty afterwards.
    std::vector<std::unique_ptr<Entry>> release()
    {
        std::vector<std::unique_ptr<Entry>> out = std::move(m_slots);
        m_slots.clear();
        m_slots.reserve(c_reservedSlots);
        m_highest = 0;
        return out;
    }

private:
    std::vector<std::unique_ptr<Entry>> m_slots;
    std::uint32_t m_highest = 0;
};
