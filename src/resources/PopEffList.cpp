/*
 * Keeps the popup effects in a numbered table that owns them, beside a map from lower-cased names
 * to numbers. addEffect stores the entry first and then files a key for each form of its name.
 * findByName searches only the map, and its result is the number that getEffect takes.
 */
#include "resources/PopEffList.h"

#include "base/Logger.h"

#include <cctype>
#include <cstring>

namespace {

// What the escape becomes, in the order the keys are made.
const char* const c_escapeForms[] = { "", "To", "From", " ", " To ", " From " };

} // namespace

PopEffList* PopEffList::getInstance()
{
    static PopEffList* instance = new PopEffList; // never destroyed
    return instance;
}

PopEffList::PopEffList() = default;

PopEffList::~PopEffList()
{
    clear();
}

GfString PopEffList::lowered(GfString text)
{
    // The cast matters because std::tolower is undefined for negative values, which a plain char
    // above 127 can have.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void PopEffList::addEffect(PopEffEntry* entry)
{
    if (!entry)
        return;
    if (!decltype(m_effects)::accepts(entry->m_number)) {
        Logger::Instance()->Log(
            LogCat::Graphic, LogLevel::Error, "PopEffList::addEffect Refused index=%u", entry->m_number);
        // The list owns the entry from the call on, so a refused one is freed here.
        delete entry;
        return;
    }
    const GfString name = entry->m_name;
    // An entry already under this number comes back in replaced, which keeps it alive for the log
    // line and frees it on return.
    std::unique_ptr<PopEffEntry> replaced = m_effects.store(entry->m_number, std::unique_ptr<PopEffEntry>(entry));
    if (replaced)
        Logger::Instance()->Log(LogCat::Graphic, LogLevel::Warn, "PopEffList::addEffect Duplicate index=%d %s",
            static_cast<int>(replaced->m_number), replaced->m_name.c_str());
    const std::uint32_t number = entry->m_number;

    // The spaced escape is tried first because it contains the short one: matching "%FT" inside it
    // would leave its two blanks around every form.
    auto at = name.find(c_escapeSpace);
    std::size_t escapeLength = std::strlen(c_escapeSpace);
    if (at == GfString::npos) {
        at = name.find(c_escape);
        escapeLength = std::strlen(c_escape);
    }
    auto value = static_cast<std::int32_t>(number);
    if (at == GfString::npos) {
        m_names.emplace(lowered(name), value);
        return;
    }
    // "Slide %FT Top" gives the keys "slidetop", "slidetotop", "slidefromtop", "slide top", "slide
    // to top" and "slide from top".
    for (const char* form : c_escapeForms) {
        GfString key = name;
        key.replace(at, escapeLength, form);
        // emplace leaves an existing key alone, so the first effect to claim a name keeps it.
        m_names.emplace(lowered(std::move(key)), value);
    }
}

std::int32_t PopEffList::findByName(const GfString& name) const
{
    auto it = m_names.find(lowered(name));
    return it == m_names.end() ? 0 : it->second;
}

const PopEffEntry* PopEffList::getEffect(std::uint32_t number) const
{
    return m_effects.lookup(number);
}

void PopEffList::realize()
{
    Logger::Instance()->Log(LogCat::Graphic, LogLevel::Diag, "PopEffList::realize");
    for (auto& entry : m_effects.slots())
        if (entry)
            entry->realize();
}

void PopEffList::dump() const
{
    int count = 0;
    for (const auto& [key, number] : m_names)
        Logger::Instance()->Print("PopEffList %d [%s]", count++, key.c_str());
}

void PopEffList::clear()
{
    m_effects.release();
}
