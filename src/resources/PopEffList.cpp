#include "resources/PopEffList.h"

#include "base/Logger.h"

#include <cctype>
#include <cstring>

namespace {

constexpr std::size_t c_reservedSlots = 50;
// What the escape becomes, in the order the keys are made.
const char* const c_escapeForms[] = { "", "To", "From", " ", " To ", " From " };

} // namespace

PopEffList* PopEffList::getInstance()
{
    static PopEffList* instance = new PopEffList; // never destroyed
    return instance;
}

PopEffList::PopEffList()
{
    m_effects.reserve(c_reservedSlots);
}

PopEffList::~PopEffList()
{
    clear();
}

GfString PopEffList::lowered(GfString text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void PopEffList::addEffect(PopEffEntry* entry)
{
    if (!entry)
        return;
    std::unique_ptr<PopEffEntry> owned(entry);
    std::uint32_t number = entry->m_number;
    if (number > m_highest || m_effects.empty()) {
        m_effects.resize(std::size_t(number) + 1);
        m_highest = std::max(m_highest, number);
    }
    if (m_effects[number])
        Logger::Instance()->Log(LogCat::Graphic, LogLevel::Warn, "PopEffList::addEffect Duplicate index=%d %s",
            static_cast<int>(number), m_effects[number]->m_name.c_str());
    const GfString& name = entry->m_name;
    m_effects[number] = std::move(owned);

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
    for (const char* form : c_escapeForms) {
        GfString key = name;
        key.replace(at, escapeLength, form);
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
    if (number < m_effects.size() && m_effects[number])
        return m_effects[number].get();
    if (m_effects.size() >= 2)
        return m_effects[1].get();
    return nullptr;
}

void PopEffList::realize()
{
    Logger::Instance()->Log(LogCat::Graphic, LogLevel::Diag, "PopEffList::realize");
    for (auto& entry : m_effects)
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
    m_effects.clear();
    m_highest = 0;
}
