#include "resources/IconList.h"

IconList* IconList::getInstance()
{
    static IconList* const instance = new IconList;
    return instance;
}

IconList::IconList() = default;

IconList::~IconList()
{
    clear();
}

bool IconList::addIcon(std::unique_ptr<IconEntry> entry)
{
    if (!entry || entry->number == 0)
        return false;
    std::uint32_t number = entry->number;
    return m_icons.emplace(number, std::move(entry)).second;
}

const IconEntry* IconList::getIcon(std::uint32_t number) const
{
    auto it = m_icons.find(number);
    return it == m_icons.end() ? nullptr : it->second.get();
}

void IconList::clear()
{
    m_icons.clear();
}
