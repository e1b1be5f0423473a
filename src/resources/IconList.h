// The project's icons by number, so that a button state turns its icon
// number into the image file it shows. Filled while the project's icon file
// loads and only read afterwards: no lock. Nothing empties it while the
// program runs, so a project loaded again keeps the first file of a number.
#pragma once

#include "resources/IconEntry.h"

#include <cstdint>
#include <map>
#include <memory>

class IconList {
public:
    // Made on first use, never destroyed.
    static IconList* getInstance();

    IconList();
    virtual ~IconList();
    IconList(const IconList&) = delete;
    IconList& operator=(const IconList&) = delete;

    // Stores the entry under its number. A null entry, number 0 or a number
    // already stored is refused (and the entry freed): false.
    bool addIcon(std::unique_ptr<IconEntry> entry);
    // The entry of exactly that number, or null.
    const IconEntry* getIcon(std::uint32_t number) const;
    void clear();
    std::size_t count() const { return m_icons.size(); }

private:
    std::map<std::uint32_t, std::unique_ptr<IconEntry>> m_icons;
};
