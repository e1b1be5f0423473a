// One row of a data table: a fixed number of text cells, sized to the table's
// column count when the row is made. The table file's reader fills the cells
// in column order through setAttribute. The cells lie side by side in one
// block, each an empty text until it is set: a row costs two blocks (itself
// and its cells) and one more per text too long to lie in its cell.
#pragma once

#include "base/GfString.h"
#include "xml/XmlAttributes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TableRow {
public:
    static constexpr int c_ColumnId = 2; // the "column" element of the table file

    explicit TableRow(std::uint32_t columnCount);
    virtual ~TableRow();
    TableRow(const TableRow&) = delete;
    TableRow& operator=(const TableRow&) = delete;

    std::uint32_t cellCount() const { return static_cast<std::uint32_t>(m_cells.size()); }
    // The empty cell for a column out of range or an empty slot.
    const GfWideString& getCell(std::uint32_t column) const;
    // False when the column is not below the number of slots.
    bool setCell(std::uint32_t column, const GfWideString& text);
    // A "column" element: fills the next column, 8-bit text or, with a
    // non-zero "unicode" attribute, groups of four hexadecimal digits. A
    // column beyond the last is dropped. Returns true.
    bool setAttribute(int id, const char* text, const XmlAttributes* attributes);

    // What the row takes of the heap: itself, its cells and their texts.
    std::size_t memorySize() const;
    // What a text takes beyond its cell (nothing for one short enough to lie
    // in the cell itself).
    static std::size_t textSize(const GfWideString& text);

    // 8-bit text, each byte the character of the same code.
    static GfWideString fromBytes(const char* text);
    // Groups of up to four hexadecimal digits, one character each, to the end
    // of the text; a character that is no digit ends a group and is skipped.
    static GfWideString fromHexGroups(const char* text);

private:
    std::vector<GfWideString> m_cells;
    std::uint32_t m_nextColumn = 0;
};
