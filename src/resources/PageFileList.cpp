/*
 * Keeps the page entries in the order they were added and hands out names and files by index from
 * one shared list.
 */
#include "resources/PageFileList.h"

#include "base/GfStringOps.h"

PageFileList* PageFileList::getInstance()
{
    static PageFileList* instance = new PageFileList; // never deleted, as every registry
    return instance;
}

PageFileList::PageFileList() = default;

PageFileList::~PageFileList() = default;

bool PageFileList::add(PageEntry* entry)
{
    if (!entry)
        return false;
    m_entries.emplace_back(entry);
    return true;
}

void PageFileList::clear()
{
    m_entries.clear();
}

const GfString& PageFileList::getPageName(std::size_t index) const
{
    // The reference points into the entry itself, so a caller must copy the text if it needs it
    // after clear.
    return index < m_entries.size() ? m_entries[index]->name : GfStringOps::null;
}

const GfString& PageFileList::getPageFile(std::size_t index) const
{
    return index < m_entries.size() ? m_entries[index]->file : GfStringOps::null;
}
