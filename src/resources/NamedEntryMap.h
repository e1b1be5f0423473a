// The store behind the registries that keep one entry per name (cursors,
// sliders, borders, border styles): names compare byte by byte, the first
// entry of a name stays, and an entry that is not stored is freed.
#pragma once

#include "base/GfString.h"

#include <map>
#include <memory>

template <class Entry> class NamedEntryMap {
public:
    // False for a null entry, an empty name or a name already stored.
    bool add(std::unique_ptr<Entry> entry)
    {
        if (!entry || entry->m_name.empty())
            return false;
        GfString name = entry->m_name;
        return m_entries.emplace(std::move(name), std::move(entry)).second;
    }
    // Null for an empty or unknown name.
    const Entry* get(const GfString& name) const
    {
        auto it = name.empty() ? m_entries.end() : m_entries.find(name);
        return it == m_entries.end() ? nullptr : it->second.get();
    }
    // Visits the entries in name order from the first name not below from;
    // visit (name, entry) returns false to stop.
    template <class Visit> void walkFrom(const GfString& from, Visit&& visit) const
    {
        for (auto it = m_entries.lower_bound(from); it != m_entries.end(); ++it)
            if (!visit(it->first, *it->second))
                return;
    }
    void clear() { m_entries.clear(); }
    std::size_t size() const { return m_entries.size(); }

private:
    std::map<GfString, std::unique_ptr<Entry>> m_entries;
};
