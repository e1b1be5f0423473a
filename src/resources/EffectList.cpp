/*
 * Holds the text effects by number, with a second index from name to number, and serves them to
 * the glyph code through an adapter installed when the singleton is made. Entries come in through
 * addEffect, which takes ownership; rendering then asks the adapter, which forwards to
 * getEffectDef for a copy of the fields. One mutex guards the number table and the name index.
 */
#include "resources/EffectList.h"

#include "base/Logger.h"
#include "graphics/GfEffectSource.h"

namespace {

class EffectListSource : public GfEffectSource {
public:
    explicit EffectListSource(const EffectList& list)
        : m_list(list)
    {
    }
    bool getEffectDef(std::uint32_t number, GfEffectDef& def) const override
    {
        return m_list.getEffectDef(number, def);
    }

private:
    // A reference, not a copy: the list must outlive the adapter.
    const EffectList& m_list;
};

} // namespace

EffectList* EffectList::getInstance()
{
    // Never destroyed: glyphs may render on the drawing thread up to the end.
    static EffectList* instance = [] {
        auto* list = new EffectList;
        GfEffectSource::install(new EffectListSource(*list));
        return list;
    }();
    return instance;
}

EffectList::EffectList() = default;

EffectList::~EffectList()
{
    clear();
}

void EffectList::addEffect(EffectEntry* entry)
{
    if (!entry)
        return;
    // Tested before the lock and before the name is indexed, so a refused number leaves no trace
    // in either table.
    if (!decltype(m_effects)::accepts(entry->m_number)) {
        Logger::Instance()->Log(
            LogCat::Graphic, LogLevel::Error, "EffectList::addEffect Refused index=%u", entry->m_number);
        delete entry;
        return;
    }
    // Declared outside the locked block so that the displaced entry is logged and freed after the
    // mutex is released.
    std::unique_ptr<EffectEntry> replaced;
    {
        std::lock_guard lock(m_mutex);
        // emplace keeps the first number stored for a name; a later effect with the same name is
        // reachable by number only.
        m_names.emplace(entry->m_name, static_cast<std::int32_t>(entry->m_number));
        replaced = m_effects.store(entry->m_number, std::unique_ptr<EffectEntry>(entry));
    }
    if (replaced)
        Logger::Instance()->Log(LogCat::Graphic, LogLevel::Warn, "EffectList::addEffect Duplicate index=%d %s",
            static_cast<int>(replaced->m_number), replaced->m_name.c_str());
}

const EffectEntry* EffectList::getEffect(std::uint32_t number) const
{
    std::lock_guard lock(m_mutex);
    // The lock covers the look-up alone; the entry stays the list's, and the pointer is good only
    // until that number is replaced or the list cleared.
    return m_effects.lookup(number);
}

const GfString& EffectList::getEffectName(std::uint32_t number) const
{
    std::lock_guard lock(m_mutex);
    const EffectEntry* entry = m_effects.lookup(number);
    return entry ? entry->m_name : m_empty;
}

std::int32_t EffectList::findByName(const GfString& name) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_names.find(name);
    // 0 stands for an unknown name, so a caller can't tell it from an effect numbered 0.
    return it == m_names.end() ? 0 : it->second;
}

bool EffectList::getEffectDef(std::uint32_t number, GfEffectDef& def) const
{
    std::lock_guard lock(m_mutex);
    const EffectEntry* entry = m_effects.lookup(number);
    if (!entry)
        return false;
    def.startX = entry->m_startX;
    def.startY = entry->m_startY;
    def.width = entry->m_width;
    def.height = entry->m_height;
    def.pitch = entry->m_pitch;
    def.cutout = entry->m_cutout;
    // Shares the map instead of copying its bytes; the other fields are plain values, so the
    // definition doesn't depend on the entry once the lock is gone.
    def.pixelMap = entry->m_pixelMap;
    return true;
}

void EffectList::realize()
{
    Logger::Instance()->Log(LogCat::Graphic, LogLevel::Diag, "EffectList::realize");
    std::lock_guard lock(m_mutex);
    for (auto& entry : m_effects.slots())
        if (entry)
            entry->realize();
}

void EffectList::clear()
{
    std::lock_guard lock(m_mutex);
    m_effects.release();
}
