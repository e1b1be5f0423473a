/*
 * Keeps a table's rows, its key index and its share of the memory counted for all tables in step
 * with each other. Commands come in through executeCommand, find their row by key and end in the
 * same row operations that other callers use by position. Every change to rows measures the cost
 * before and after and passes the difference to the manager. The index names one row per key; when
 * two rows come to share a key, addRow falls back on a set of first rows that is built on demand.
 * findRows only reads and gives back positions.
 */
#include "resources/TableEntry.h"

#include "base/Logger.h"
#include "base/NaturalCompare.h"
#include "kv/KvMutex.h"
#include "resources/ListCommandData.h"
#include "resources/TableManager.h"
#include "xml/XmlParser.h"

#include <algorithm>

namespace {

// A row's place in the row list, the key index and the first-row set.
constexpr std::size_t c_RowPlaceSize = 160;

} // namespace

TableEntry::TableEntry()
    : m_manager(TableManager::getInstance())
{
    // The count of bytes is shared by all tables, so even making an empty one needs the lock.
    KvMutexLocker lock(m_manager->entryMutex());
    // Covers the types of 256 columns in advance (512 + 256 * 4 = 1536 bytes), so setColumnCount
    // has nothing to count.
    addMemory(c_EmptyTableSize);
}

TableEntry::~TableEntry()
{
    // Brings m_memory down to the empty table's size; the release below then gives back that rest.
    clearRows();
    KvMutexLocker lock(m_manager->entryMutex());
    releaseMemory(m_memory);
}

std::size_t TableEntry::rowCost(const TableRow& row)
{
    // The index holds a copy of the key.
    return row.memorySize() + c_RowPlaceSize + TableRow::textSize(row.getCell(0));
}

void TableEntry::addMemory(std::size_t bytes)
{
    m_memory += bytes;
    m_manager->addMemory(bytes);
}

void TableEntry::releaseMemory(std::size_t bytes)
{
    // Never gives back more than this table counted: the subtraction cannot wrap below zero, and
    // the shares of other tables stay counted.
    bytes = std::min(bytes, m_memory);
    m_memory -= bytes;
    m_manager->releaseMemory(bytes);
}

void TableEntry::refuse(const char* who, const char* why)
{
    if (!m_refused.refuse())
        return;
    Logger::Instance()->Log(LogCat::Misc, LogLevel::Error,
        "%s Refused for the table of port=%d address=%d: %s (rows=%zu limit=%u, all tables hold %zu of %zu bytes); "
        "refusals are counted until one fits",
        who, m_port, m_address, why, m_rows.size(), c_MaxRows, m_manager->memoryInUse(), TableManager::c_MemoryLimit);
}

void TableEntry::endRefusals()
{
    // The run ends here even when nothing is logged; zero means that no refusal was pending.
    if (std::uint32_t refused = m_refused.end())
        Logger::Instance()->Log(LogCat::Misc, LogLevel::Error,
            "TableEntry %u rows or cells were refused for the table of port=%d address=%d", refused, m_port, m_address);
}

bool TableEntry::setAttribute(int id, const char* text, const XmlAttributes*)
{
    switch (id) {
    case Name:
        m_name = TableRow::fromBytes(text);
        break;
    case Port:
        m_port = XmlParser::toInt(text);
        break;
    case Address:
        m_address = XmlParser::toInt(text);
        break;
    case ColumnCount:
        // A negative number turns into a huge one (-1 becomes 4294967295) and is refused by the
        // column limit, which leaves the table as it was.
        setColumnCount(static_cast<std::uint32_t>(XmlParser::toInt(text)));
        break;
    // Reads one type for each column, so the column count has to be set first: with a count of 0
    // the loop does nothing.
    case ColumnType: {
        const char* p = text ? text : "";
        for (std::uint32_t column = 0; column < m_columnCount; ++column)
            setColumnType(column, XmlParser::nextUnsigned(p));
        break;
    }
    default:
        break;
    }
    return true;
}

bool TableEntry::setColumnCount(std::uint32_t count)
{
    if (count > c_MaxColumns) {
        Logger::Instance()->Log(
            LogCat::Misc, LogLevel::Warn, "TableEntry::setColumnCount Refused count=%u limit=%u", count, c_MaxColumns);
        return false;
    }
    // Rows made for the old column count must not outlive it, as each row has its own cells.
    clearRows();
    m_columnCount = count;
    m_columnTypes.resize(count, 0);
    // The count itself stands for "no such column", since the last real column is count - 1.
    m_firstColumnOfType3 = m_firstColumnOfType4 = m_firstColumnOfType5 = count;
    return true;
}

void TableEntry::setColumnType(std::uint32_t column, std::uint32_t type)
{
    if (column < m_columnTypes.size())
        m_columnTypes[column] = type;
    for (std::uint32_t c = 0; c < m_columnTypes.size(); ++c) {
        std::uint32_t* first = m_columnTypes[c] == 3 ? &m_firstColumnOfType3
            : m_columnTypes[c] == 4                  ? &m_firstColumnOfType4
            : m_columnTypes[c] == 5                  ? &m_firstColumnOfType5
                                                     : nullptr;
        if (first && *first == m_columnCount)
            *first = c;
    }
}

std::uint32_t TableEntry::getColumnType(std::uint32_t column) const
{
    return column < m_columnTypes.size() ? m_columnTypes[column] : 0;
}

TableRow* TableEntry::getRow(std::uint32_t position) const
{
    return position < m_rows.size() ? m_rows[position].get() : nullptr;
}

const GfWideString& TableEntry::getCell(std::uint32_t position, std::uint32_t column) const
{
    // The result is a reference into the row, or to m_emptyCell when there is no such row. It must
    // not be kept past a change of that row, which may free the text.
    const TableRow* row = getRow(position);
    return row ? row->getCell(column) : m_emptyCell;
}

std::uint32_t TableEntry::findRowByKey(const GfWideString& key) const
{
    // findKey writes position only when it finds the key, so this value survives as the answer for
    // an absent one.
    std::uint32_t position = keyCount();
    findKey(key, &position);
    return position;
}

bool TableEntry::findKey(const GfWideString& key, std::uint32_t* position) const
{
    if (key.empty())
        return false;
    auto it = m_keyIndex.find(key);
    if (it == m_keyIndex.end())
        return false;
    *position = it->second;
    return true;
}

const GfWideString& TableEntry::getCellByKey(const GfWideString& key, std::uint32_t column) const
{
    std::uint32_t position = 0;
    return findKey(key, &position) ? getCell(position, column) : m_emptyCell;
}

// Gives the first row whose first cell is key, or rowCount() if there is none, which addRow takes
// as the place to append.
std::uint32_t TableEntry::firstRowWithKey(const GfWideString& key)
{
    std::uint32_t position = 0;
    // The index can answer alone only for a key that is not empty while no two rows share one.
    // Empty first cells are never indexed, so they take the slower way below even when the keys
    // are exact.
    if (m_keysExact && !key.empty())
        return findKey(key, &position) ? position : rowCount();
    if (!m_firstRowsBuilt) {
        // A text's first row goes in first; the later ones are equal to it and stay out.
        for (position = 0; position < m_rows.size(); ++position)
            m_firstRows.insert(position);
        m_firstRowsBuilt = true;
    }
    // Searches by text through the comparator's mixed overloads, so no row has to hold the text
    // being looked for.
    auto it = m_firstRows.find(key);
    return it != m_firstRows.end() ? *it : rowCount();
}

// The set orders positions by the text the rows hold at that moment. A changed first cell or a
// shifted position would break that order unnoticed, so the set is emptied rather than repaired.
void TableEntry::dropFirstRows()
{
    if (!m_firstRowsBuilt)
        return;
    m_firstRows.clear();
    m_firstRowsBuilt = false;
}

bool TableEntry::addRow(std::unique_ptr<TableRow> row)
{
    if (!row)
        return false;
    KvMutexLocker lock(m_manager->entryMutex());
    // A copy, because row is moved away before the key is indexed at the end.
    GfWideString key = row->getCell(0);
    std::uint32_t position = firstRowWithKey(key);
    const std::size_t cost = rowCost(*row);
    if (position == m_rows.size()) {
        if (m_rows.size() >= c_MaxRows || !m_manager->hasRoomFor(cost)) {
            refuse("TableEntry::addRow",
                m_rows.size() >= c_MaxRows ? "the table holds its most rows" : "the tables hold their most memory");
            return false;
        }
        endRefusals();
        // The row has to be in the list before its position enters m_firstRows, whose comparator
        // reads the text through that position.
        m_rows.push_back(std::move(row));
        if (m_firstRowsBuilt)
            m_firstRows.insert(position); // no row had its text
    } else {
        // A replacement has to find room only for what it adds: a row of 500 bytes in place of one
        // of 400 needs 100. One that is no larger goes in even when the memory is full. The first
        // cell stays the same, so m_firstRows remains valid.
        const std::size_t old = rowCost(*m_rows[position]);
        if (cost > old && !m_manager->hasRoomFor(cost - old)) {
            refuse("TableEntry::addRow", "the tables hold their most memory");
            return false;
        }
        releaseMemory(old);
        m_rows[position] = std::move(row);
    }
    addMemory(cost);
    ++m_changeCount;
    if (!key.empty())
        m_keyIndex[key] = position;
    return true;
}

void TableEntry::unindex(const GfWideString& key, std::uint32_t position)
{
    // An empty key was never indexed and is not looked up.
    auto it = key.empty() ? m_keyIndex.end() : m_keyIndex.find(key);
    if (it != m_keyIndex.end() && it->second == position)
        m_keyIndex.erase(it);
}

bool TableEntry::setCell(std::uint32_t position, std::uint32_t column, const GfWideString& text)
{
    TableRow* row = getRow(position);
    if (!row || column >= row->cellCount())
        return false;
    // A text at most as long as the cell's keeps its room; a longer one may
    // need its own (twice for a key, which the index copies).
    const std::size_t growth = text.size() > row->getCell(column).size()
        ? TableRow::textSize(GfWideString(text)) * (column == 0 ? 2 : 1)
        : 0;
    if (growth > 0 && !m_manager->hasRoomFor(growth)) {
        refuse("TableEntry::setCell", "the tables hold their most memory");
        return false;
    }
    // Measured now because rowCost reads the row as it is; after the change the old size could not
    // be recovered.
    const std::size_t before = rowCost(*row);
    if (column == 0) {
        // Has to come before the cell changes, as do the lines below, which still need the old
        // key.
        dropFirstRows();
        unindex(row->getCell(0), position);
        // emplace leaves an existing entry alone. With rows A and B, setting row 1 to A keeps A at
        // 0 and leaves row 1 without an entry. Setting a row to the key it already has stays
        // exact, since its own entry was dropped just above.
        if (!text.empty() && !m_keyIndex.emplace(text, position).second)
            m_keysExact = false; // another row holds this key now
    }
    const bool set = row->setCell(column, text);
    releaseMemory(before);
    addMemory(rowCost(*row));
    return set;
}

void TableEntry::setCellByKey(const GfWideString& key, std::uint32_t column, const GfWideString& text)
{
    std::uint32_t position = 0;
    if (findKey(key, &position))
        setCell(position, column, text);
}

void TableEntry::deleteRow(std::uint32_t position)
{
    if (position >= m_rows.size())
        return;
    KvMutexLocker lock(m_manager->entryMutex());
    ++m_changeCount;
    dropFirstRows();
    // A copy, since erase frees the row while the key is still needed.
    GfWideString key = m_rows[position]->getCell(0);
    releaseMemory(rowCost(*m_rows[position]));
    m_rows.erase(m_rows.begin() + position);
    // Before the shift below: if rows 2 and 3 share a key indexed at 3, deleting row 2 must keep
    // that entry. Shifted first, it would read 2 and be dropped as the deleted row's.
    unindex(key, position);
    for (auto& [text, at] : m_keyIndex) {
        if (at > position)
            --at;
    }
}

bool TableEntry::moveRow(std::uint32_t position, std::int32_t offset)
{
    if (offset == 0 || position >= m_rows.size())
        return false;
    KvMutexLocker lock(m_manager->entryMutex());
    ++m_changeCount;
    dropFirstRows();
    // In 64 bits, so that no offset can overflow. In a table of 5 rows, position 3 with offset 10
    // gives 13 and is held to 4.
    std::int64_t wanted = static_cast<std::int64_t>(position) + offset;
    std::uint32_t last = rowCount() - 1;
    std::uint32_t target = wanted < 0 ? 0 : wanted > last ? last : static_cast<std::uint32_t>(wanted);
    // Moves one row and shifts those between by one place: A B C D with position 0 and target 2
    // becomes B C A D. Equal positions change nothing.
    if (target > position)
        std::rotate(m_rows.begin() + position, m_rows.begin() + position + 1, m_rows.begin() + target + 1);
    else
        std::rotate(m_rows.begin() + target, m_rows.begin() + position, m_rows.begin() + position + 1);

    // Re-point every key that named a row of the shifted run; worked out
    // against the old index first, as a shared key may name either row.
    std::vector<std::pair<std::map<GfWideString, std::uint32_t>::iterator, std::uint32_t>> moves;
    std::uint32_t low = std::min(position, target);
    std::uint32_t high = std::max(position, target);
    for (std::uint32_t now = low; now <= high; ++now) {
        // Where the row now at this place stood before the move. From 0 to 2, places 0, 1 and 2
        // held their rows at 1, 2 and 0.
        std::uint32_t before = now == target ? position : target > position ? now + 1 : now - 1;
        const GfWideString& key = m_rows[now]->getCell(0);
        auto it = key.empty() ? m_keyIndex.end() : m_keyIndex.find(key);
        if (it != m_keyIndex.end() && it->second == before)
            moves.emplace_back(it, now);
    }
    // If rows 0 and 1 share a key indexed at 1 and row 0 moves down, place 0 claims the entry.
    // Written at once, it would match again at place 1 and end on the wrong row.
    for (auto& [it, now] : moves)
        it->second = now;
    return !m_rows[target]->getCell(0).empty();
}

void TableEntry::clearRows()
{
    KvMutexLocker lock(m_manager->entryMutex());
    ++m_changeCount;
    m_rows.clear();
    m_keyIndex.clear();
    // Without rows no key can be shared, so addRow may trust the index again.
    m_keysExact = true;
    dropFirstRows();
    releaseMemory(m_memory > c_EmptyTableSize ? m_memory - c_EmptyTableSize : 0);
    endRefusals();
}

void TableEntry::findRows(std::vector<std::uint32_t>& out, unsigned flags,
    const std::vector<std::uint32_t>& sortColumns, std::uint32_t filterColumn, const GfWideString& filterText) const
{
    out.clear();
    // With an empty text or a column the table lacks, the filter is ignored and every row is
    // listed.
    bool filter = (flags & FilterRows) && !filterText.empty() && filterColumn < m_columnCount;
    for (std::uint32_t position = 0; position < m_rows.size(); ++position) {
        if (!filter || m_rows[position]->getCell(filterColumn).find(filterText) != GfWideString::npos)
            out.push_back(position);
    }
    if ((flags & SortRows) && !out.empty() && !sortColumns.empty()) {
        // Each row's texts copied once, one after another, into one buffer:
        // the sort then compares texts that lie together in the cache and
        // touches no row (a row's cells are separate blocks of the heap).
        const std::size_t width = sortColumns.size();
        // Offsets rather than pointers, because the buffer may move while it grows; they become
        // pointers once it is complete. Row i's text for sort column c is at i * width + c.
        std::vector<std::size_t> starts(out.size() * width);
        std::vector<std::uint32_t> order(out.size());
        // One pass over the rows: a table larger than the cache would be
        // read from memory again by a second one. The buffer grows as it
        // must, from room for texts of up to 15 characters.
        std::vector<wchar_t> buffer;
        buffer.reserve(starts.size() * 16);
        for (std::uint32_t i = 0; i < out.size(); ++i) {
            order[i] = i;
            const TableRow& row = *m_rows[out[i]];
            for (std::size_t c = 0; c < width; ++c) {
                const GfWideString& cell = row.getCell(sortColumns[c]);
                starts[i * width + c] = buffer.size();
                // The extra character is the closing null, which lets each text be compared as a
                // string of its own: "ab" and "c" start at 0 and 3.
                buffer.insert(buffer.end(), cell.c_str(), cell.c_str() + cell.size() + 1);
            }
        }
        std::vector<const wchar_t*> texts(starts.size());
        // Most comparisons are decided by the texts' keys alone.
        std::vector<NaturalKey> keys(starts.size());
        for (std::size_t i = 0; i < starts.size(); ++i) {
            texts[i] = buffer.data() + starts[i];
            keys[i] = naturalKey(texts[i], true);
        }
        // Sorts indices into out, not row positions, as texts and keys are laid out by those
        // indices. Rows equal in every sort column keep their table order.
        std::stable_sort(order.begin(), order.end(), [&texts, &keys, width](std::uint32_t a, std::uint32_t b) {
            for (std::size_t c = 0; c < width; ++c) {
                int result = naturalKeyCompare(keys[a * width + c], keys[b * width + c]);
                if (result == 0)
                    result = naturalCompare(texts[a * width + c], texts[b * width + c], true);
                if (result != 0)
                    return result < 0;
            }
            return false;
        });
        // Turns the indices back into positions: out 4, 7, 9 with order 2, 0, 1 gives 9, 4, 7.
        for (std::uint32_t& i : order)
            i = out[i];
        out.swap(order);
    }
    // Comes last, so rows that compare equal are listed in reverse table order too.
    if (flags & ReverseRows)
        std::reverse(out.begin(), out.end());
}

void TableEntry::executeCommand(const ListCommandData& command)
{
    switch (command.id) {
    case ListCommandId::AddRow: {
        auto row = std::make_unique<TableRow>(m_columnCount);
        // The key is set before the row is added, so a row that already has it is replaced by this
        // one, whose other cells are new.
        row->setCell(0, command.firstText);
        addRow(std::move(row));
        break;
    }
    case ListCommandId::DeleteRow: {
        std::uint32_t position = 0;
        // findKey rather than findRowByKey, whose answer for an absent key may be the position of
        // a real row.
        if (findKey(command.firstText, &position))
            deleteRow(position);
        break;
    }
    case ListCommandId::ClearRows:
        clearRows();
        break;
    case ListCommandId::ColumnTypes: {
        if (command.firstNumber == 0 || command.secondNumber == 0)
            break;
        // The command's own count is held to the numbers it really carries. Columns count from 1
        // here: first 3 with two numbers sets columns 2 and 3 of the table.
        std::size_t count = std::min<std::size_t>(command.secondNumber, command.numbers.size());
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t column = command.firstNumber - 1u + static_cast<std::uint32_t>(i);
            if (column < m_columnCount)
                setColumnType(column, command.numbers[i]);
        }
        break;
    }
    case ListCommandId::SetCell:
        // Column 0 means none; without this test the subtraction would wrap to a huge column.
        if (command.firstNumber != 0)
            setCellByKey(command.firstText, command.firstNumber - 1u, command.secondText);
        break;
    default:
        break;
    }
}
