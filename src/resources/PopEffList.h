// The popup effects of the drawing-resource file by number, and the reverse
// look-up by name for the commands that set a popup's show and hide effect.
// A name may hold the escape " %FT " (or "%FT"), which stands for "To",
// "From" or nothing: every form is stored once, lower-cased, when the effect
// is added, so a look-up is one map search on a lower-cased query.
//
// Filled on the loading thread at start-up and only read afterwards: no lock.
#pragma once

#include "base/GfString.h"
#include "resources/NumberedEntryTable.h"
#include "resources/PopEffEntry.h"

#include <cstdint>
#include <map>

class PopEffList {
public:
    static constexpr const char* c_escape = "%FT";
    static constexpr const char* c_escapeSpace = " %FT ";

    static PopEffList* getInstance();

    PopEffList();
    virtual ~PopEffList();
    PopEffList(const PopEffList&) = delete;
    PopEffList& operator=(const PopEffList&) = delete;

    // Stores the entry and its name keys (the list owns it); null is ignored.
    void addEffect(PopEffEntry* entry);
    // The number of the effect with that name (letter case ignored), or 0.
    std::int32_t findByName(const GfString& name) const;
    // The entry of number, else the entry in slot 1, else null.
    const PopEffEntry* getEffect(std::uint32_t number) const;
    void realize();
    // One debug line per name key, in key order.
    void dump() const;
    void clear();

private:
    static GfString lowered(GfString text);

    NumberedEntryTable<PopEffEntry> m_effects;
    std::map<GfString, std::int32_t> m_names;
};
