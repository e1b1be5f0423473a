// The data tables of the list, grid and table boxes, each registered by port
// and address (key = port << 16 | address; port or address 0 is never
// registered), and the one recursive mutex that guards every table, row and
// cell. The project's table file and the list-data commands fill it; the boxes
// read under takeEntryMutex.
//
// Lock order: the entry mutex is the innermost lock of its callers, and
// nothing here calls out while holding it.
//
// Memory: every table counts what it holds (itself, its rows, their cells
// and texts) against one bound for all tables together, c_MemoryLimit; a
// table made, a row added or a cell grown past it is refused. A flood of
// refusals is logged as two error lines: the first refusal, and the count
// when the run of refusals ends (something fits again, or the table is
// cleared).
#pragma once

#include "base/GfString.h"
#include "kv/KvLockPtr.h"
#include "resources/RefusalRun.h"
#include "resources/TableEntry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

struct ListCommandData;

class TableManager {
public:
    // What all tables together may hold: a small panel keeps them beside
    // its pages, images and fonts.
    static constexpr std::size_t c_MemoryLimit = std::size_t(64) << 20;

    // Made on first use, never destroyed.
    static TableManager* getInstance();

    TableManager();
    virtual ~TableManager();
    TableManager(const TableManager&) = delete;
    TableManager& operator=(const TableManager&) = delete;

    void takeEntryMutex();
    void releaseEntryMutex();
    KvMutex* entryMutex() const { return m_entryMutex.get(); }

    // Takes the entry over in every case: one without port or address, or for
    // a key that has a table already, is deleted. False when not registered.
    bool addTable(std::unique_ptr<TableEntry> entry);
    // Unregisters and deletes the entry, and drops its name.
    void removeTable(TableEntry* entry);
    // No lock: callers hold the entry mutex.
    TableEntry* getTable(std::uint32_t port, std::uint32_t address) const;
    TableEntry* getTableByName(const GfWideString& name) const;
    void clear();
    std::size_t tableCount() const { return m_tables.size(); }

    // With the entry mutex held: the bytes the tables hold, whether bytes
    // more fit, and a table's change of what it holds.
    std::size_t memoryInUse() const { return m_memory; }
    bool hasRoomFor(std::size_t bytes) const { return m_memory <= c_MemoryLimit && bytes <= c_MemoryLimit - m_memory; }
    void addMemory(std::size_t bytes) { m_memory += bytes; }
    void releaseMemory(std::size_t bytes) { m_memory -= std::min(bytes, m_memory); }

    // One list-data command, for the table of port and address.
    void handleListCommand(std::uint32_t port, std::uint32_t address, const ListCommandData& command);

    static std::int32_t keyOf(std::uint32_t port, std::uint32_t address)
    {
        return static_cast<std::int32_t>(((port & 0xFFFFu) << 16) | (address & 0xFFFFu));
    }

private:
    std::map<std::int32_t, std::unique_ptr<TableEntry>> m_tables;
    std::map<GfWideString, std::int32_t> m_tableNames;
    KvMutexPtr m_entryMutex;
    std::size_t m_memory = 0;
    RefusalRun m_tablesRefused;
};
