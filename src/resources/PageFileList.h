// The pages, popups and subpages of the project file being loaded, in file
// order, so that the loader can read every page file afterwards. The loader
// clears it before it reads a project file; the project reader adds one entry
// per pageEntry element. Used by the loading thread only: no lock.
#pragma once

#include "base/GfString.h"
#include "resources/PageEntry.h"

#include <cstddef>
#include <memory>
#include <vector>

class PageFileList {
public:
    // Made on first use, never destroyed.
    static PageFileList* getInstance();

    PageFileList();
    virtual ~PageFileList();
    PageFileList(const PageFileList&) = delete;
    PageFileList& operator=(const PageFileList&) = delete;

    // Takes the entry over; a repeated name or file is kept as well. A null
    // entry is refused. Returns true when added.
    bool add(PageEntry* entry);
    void clear();
    std::size_t count() const { return m_entries.size(); }
    // The shared empty string for an index outside the list.
    const GfString& getPageName(std::size_t index) const;
    const GfString& getPageFile(std::size_t index) const;

private:
    std::vector<std::unique_ptr<PageEntry>> m_entries;
};
