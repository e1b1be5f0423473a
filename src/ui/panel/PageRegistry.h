// Pages or popups by name: the project loader enters them on the main thread,
// flips, commands and the setup pages find them from any thread afterwards.
// Names compare byte-wise; the first page entered under a name stays. The
// registry does not own its entries (the panel does).
//
// A project overrides a system page or popup ("__keypad") with one of a
// single leading underscore fewer ("_keypad"): resolveName turns the first
// into the second when that one exists.
#pragma once

#include "base/GfString.h"

#include <map>

template <class PageT> class PageRegistry {
public:
    using Map = std::map<GfString, PageT*>;

    // False when the name is taken (the entry there stays).
    bool add(const GfString& name, PageT* page) { return page != nullptr && m_pages.emplace(name, page).second; }

    PageT* get(const GfString& name) const
    {
        if (name.empty()) {
            return nullptr;
        }
        auto found = m_pages.find(name);
        return found == m_pages.end() ? nullptr : found->second;
    }
    bool contains(const GfString& name) const { return get(name) != nullptr; }

    void resolveName(GfString& name) const
    {
        if (name.size() > 1) {
            GfString shorter = name.substr(1);
            if (contains(shorter)) {
                name = shorter;
            }
        }
    }

    // The first name in name order; empty when there is none.
    GfString firstName() const { return m_pages.empty() ? GfString() : m_pages.begin()->first; }

    // The page to start on: the one named, else "__setup", else the first in
    // name order; empty when there are no pages.
    GfString powerUpName(const GfString& wanted) const
    {
        if (contains(wanted)) {
            return wanted;
        }
        if (contains("__setup")) {
            return "__setup";
        }
        return firstName();
    }

    const Map& entries() const { return m_pages; }
    bool empty() const { return m_pages.empty(); }

private:
    Map m_pages;
};
