// One data table: rows of text cells in their given order, and a key index
// from the text of each row's first cell to the row's position, so that
// commands address rows by key. Sorting and filtering never reorder the rows;
// findRows builds a separate list of positions for a box.
//
// The table's lock is its manager's entry mutex (recursive). addRow,
// deleteRow, moveRow and clearRows take it themselves; every other operation
// expects its caller to hold it (boxes through takeEntryMutex, commands
// through handleListCommand). A table the file reader is still building is
// private to it.
#pragma once

#include "base/GfString.h"
#include "resources/RefusalRun.h"
#include "resources/TableRow.h"
#include "xml/XmlAttributes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class TableManager;
struct ListCommandData;

class TableEntry {
public:
    // The table file's tag ids.
    enum : int { Name = 2, Port = 3, Address = 4, ColumnCount = 5, ColumnType = 6, Row = 7 };
    // findRows flags, applied in the order filter, sort, reverse.
    enum : unsigned { SortRows = 1, ReverseRows = 2, FilterRows = 4 };
    // Bounds on what a file or the master may ask for, so that neither can
    // exhaust the panel's memory: every row holds one slot per column. A
    // table of 100,000 rows of a few columns fits; what all tables hold
    // together is bounded by TableManager::c_MemoryLimit, in which fewer
    // than 8,000 rows of 256 columns (about 8 kB each) fit. Row positions
    // are 32 bits wide everywhere (display lists, selection events); only the
    // list-view commands carry 16-bit row numbers, so they reach the first
    // 65,535 rows.
    static constexpr std::uint32_t c_MaxColumns = 256;
    static constexpr std::uint32_t c_MaxRows = 131072;
    // What a table holds before its rows: itself, and a column's type for
    // each column it may have.
    static constexpr std::size_t c_EmptyTableSize = 512 + c_MaxColumns * sizeof(std::uint32_t);

    TableEntry();
    virtual ~TableEntry();
    TableEntry(const TableEntry&) = delete;
    TableEntry& operator=(const TableEntry&) = delete;

    // One element of the table file. Returns true.
    bool setAttribute(int id, const char* text, const XmlAttributes* attributes);

    // Deletes every row, then sizes the columns (types 0). A count above
    // c_MaxColumns is refused with a log line and changes nothing.
    bool setColumnCount(std::uint32_t count);
    void setColumnType(std::uint32_t column, std::uint32_t type);
    std::uint32_t getColumnType(std::uint32_t column) const;

    std::uint32_t rowCount() const { return static_cast<std::uint32_t>(m_rows.size()); }
    TableRow* getRow(std::uint32_t position) const;
    const GfWideString& getCell(std::uint32_t position, std::uint32_t column) const;
    const GfWideString& getKey(std::uint32_t position) const { return getCell(position, 0); }

    // The key's position, or keyCount() for an empty or absent key. That
    // number can be a real row's position (rows with empty keys are not
    // indexed), so callers that need to know use findKey.
    std::uint32_t findRowByKey(const GfWideString& key) const;
    bool findKey(const GfWideString& key, std::uint32_t* position) const;
    std::uint32_t keyCount() const { return static_cast<std::uint32_t>(m_keyIndex.size()); }
    // The empty cell for an absent key.
    const GfWideString& getCellByKey(const GfWideString& key, std::uint32_t column) const;

    // Replaces the first row with the same first cell, else appends; false
    // for a null row, a new row beyond c_MaxRows, or a row past the memory
    // of all tables (TableManager::c_MemoryLimit): freed, and logged once
    // for a run of refusals.
    bool addRow(std::unique_ptr<TableRow> row);
    // False too for a text that would take the tables past their memory.
    bool setCell(std::uint32_t position, std::uint32_t column, const GfWideString& text);
    void setCellByKey(const GfWideString& key, std::uint32_t column, const GfWideString& text);
    void deleteRow(std::uint32_t position);
    // True when the moved row has a key. A position that is no row does
    // nothing; the target is kept inside the table.
    bool moveRow(std::uint32_t position, std::int32_t offset);
    void clearRows();

    void findRows(std::vector<std::uint32_t>& out, unsigned flags, const std::vector<std::uint32_t>& sortColumns,
        std::uint32_t filterColumn, const GfWideString& filterText) const;

    // List-data command ids 255, 256, 257, 259 and 260; the caller holds the lock.
    void executeCommand(const ListCommandData& command);

    std::uint32_t changeCount() const { return m_changeCount; }
    std::uint32_t columnCount() const { return m_columnCount; }
    std::int32_t port() const { return m_port; }
    std::int32_t address() const { return m_address; }
    void setPort(std::int32_t port) { m_port = port; }
    void setAddress(std::int32_t address) { m_address = address; }
    const GfWideString& name() const { return m_name; }
    void setName(const GfWideString& name) { m_name = name; }
    // Equal to columnCount() when there is no such column.
    std::uint32_t firstColumnOfType3() const { return m_firstColumnOfType3; }
    std::uint32_t firstColumnOfType4() const { return m_firstColumnOfType4; }
    std::uint32_t firstColumnOfType5() const { return m_firstColumnOfType5; }
    // Kept for the table boxes; the table never uses it.
    std::uint32_t m_displayOffset = 0;

private:
    // Drops key's index entry only when it names position: after a first
    // cell was set to another row's key, two rows share it and only one is
    // indexed.
    void unindex(const GfWideString& key, std::uint32_t position);
    std::uint32_t firstRowWithKey(const GfWideString& key);
    void dropFirstRows();
    // What a row costs the tables: itself and its place in the row list and
    // the key index.
    static std::size_t rowCost(const TableRow& row);
    void addMemory(std::size_t bytes);
    void releaseMemory(std::size_t bytes);
    // Logs the first refusal of a run (why: what is full).
    void refuse(const char* who, const char* why);
    // Logs the count of a run of refusals that ends.
    void endRefusals();

    // Orders positions by their row's first cell, and finds one by its text.
    struct FirstCellLess {
        using is_transparent = void;
        const TableEntry* table;
        bool operator()(std::uint32_t a, std::uint32_t b) const { return table->getKey(a) < table->getKey(b); }
        bool operator()(std::uint32_t a, const GfWideString& b) const { return table->getKey(a) < b; }
        bool operator()(const GfWideString& a, std::uint32_t b) const { return a < table->getKey(b); }
    };

    std::uint32_t m_changeCount = 0;
    std::uint32_t m_columnCount = 0;
    std::int32_t m_address = 0;
    std::int32_t m_port = 0;
    GfWideString m_name;
    std::uint32_t m_firstColumnOfType3 = 0;
    std::uint32_t m_firstColumnOfType4 = 0;
    std::uint32_t m_firstColumnOfType5 = 0;
    TableManager* m_manager;
    std::vector<std::unique_ptr<TableRow>> m_rows;
    std::vector<std::uint32_t> m_columnTypes;
    std::map<GfWideString, std::uint32_t> m_keyIndex;
    // True while every row with a key is indexed at its own position and no
    // two rows share a key; then addRow finds its row through the index
    // instead of scanning every row. A first cell set to another row's key
    // clears it until the rows are cleared.
    bool m_keysExact = true;
    // While the keys are not exact: the first row (by position) of every
    // first-cell text, the empty one too, so that addRow finds its row without
    // scanning. Built when addRow first needs it, kept up by addRow, dropped by
    // any other change to first cells or positions (rebuilt by the next addRow).
    std::set<std::uint32_t, FirstCellLess> m_firstRows { FirstCellLess { this } };
    bool m_firstRowsBuilt = false;
    const GfWideString m_emptyCell;
    // What this table counts against the memory of all tables.
    std::size_t m_memory = 0;
    RefusalRun m_refused;
};
