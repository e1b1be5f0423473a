// The text effects of the drawing-resource file by number, and their numbers
// by exact name. A button state names its text effect by number; commands may
// name it, so the list maps names too. The glyph effect code reads the
// definitions through GfEffectSource, which the list installs when it is made.
//
// Filled on the loading thread at start-up and read by the drawing thread
// while glyphs render, so the table sits behind a small lock of its own;
// nothing is called out while it is held.
#pragma once

#include "base/GfString.h"
#include "graphics/GfEffectDef.h"
#include "resources/EffectEntry.h"
#include "resources/NumberedEntryTable.h"

#include <cstdint>
#include <map>
#include <mutex>

class EffectList {
public:
    static EffectList* getInstance();

    EffectList();
    virtual ~EffectList();
    EffectList(const EffectList&) = delete;
    EffectList& operator=(const EffectList&) = delete;

    // Stores the entry at its number (the list owns it); a null entry is ignored.
    void addEffect(EffectEntry* entry);
    // The entry of number, else the entry in slot 1, else null.
    const EffectEntry* getEffect(std::uint32_t number) const;
    // The name of getEffect's entry, or the empty text.
    const GfString& getEffectName(std::uint32_t number) const;
    // The number stored under exactly that name, or 0.
    std::int32_t findByName(const GfString& name) const;
    void realize();
    void clear();

    // What the glyph effect code needs of getEffect's entry; false without one.
    bool getEffectDef(std::uint32_t number, GfEffectDef& def) const;

private:
    mutable std::mutex m_mutex;
    NumberedEntryTable<EffectEntry> m_effects;
    std::map<GfString, std::int32_t> m_names;
    GfString m_empty;
};
