// The cursors of the drawing-resource file by name. Filled by the thread
// that reads that file before any view looks an entry up, and never changed
// afterwards: no lock. In safe mode the file is not read and it stays empty.
#pragma once

#include "resources/CursorEntry.h"
#include "resources/NamedEntryMap.h"

#include <memory>

class CursorManager {
public:
    // Made on first use, never destroyed.
    static CursorManager* getInstance();

    CursorManager();
    virtual ~CursorManager();
    CursorManager(const CursorManager&) = delete;
    CursorManager& operator=(const CursorManager&) = delete;

    // Keeps the first entry of a name; a null entry, an empty name or a name
    // already stored is refused and the entry freed (false).
    bool addCursor(std::unique_ptr<CursorEntry> entry);
    // Null for an empty or unknown name (names compare exactly).
    const CursorEntry* getCursor(const GfString& name) const { return m_cursors.get(name); }
    void clear() { m_cursors.clear(); }
    std::size_t count() const { return m_cursors.size(); }

private:
    NamedEntryMap<CursorEntry> m_cursors;
};
