/*
 * Shows table rows as lines of cells, with a map that tells which table column each display column
 * takes. Input from channels and commands changes the sorting, the selection or the first visible
 * item and marks what became stale; updateCell then brings the cells, the column types and the
 * feedback up to date. The table is read under the table manager's entry mutex. The first cell of
 * the selected row is kept as a key, by which a later refresh can find that row again after the
 * order has changed.
 */
#include "ui/widgets/ListBox.h"

#include "base/Logger.h"
#include "event/CommandData.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "resources/TableEntry.h"
#include "resources/TableManager.h"
#include "ui/views/ListBoxView.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace {

// The platform layer decides whether moving through the list also brings the selection into view;
// without one the answer is yes.
bool selectionFollowsNavigation()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    return phal ? phal->listBoxCapability() : true;
}

} // namespace

ListBox::ListBox(Model* parent, TimerManager& timers)
    : TableBox(parent, timers)
{
}

ListBox::~ListBox() = default;

// Returns a copy made under the lock, so the caller can walk it while commands replace the map.
std::vector<uint32_t> ListBox::getColumnMap() const
{
    ModelLock lock(*this);
    return m_columnMap;
}

ModelView* ListBox::createView(ModelView* parentView)
{
    auto view = std::make_unique<ListBoxView>(this, dynamic_cast<View*>(parentView));
    ListBoxView* made = view.get();
    setView(std::move(view));
    made->createControllers();
    made->updateGeometry();
    return made;
}

bool ListBox::setParameter(int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale)
{
    BoxScope scope(*this);
    switch (token) {
    case ColumnMapToken:
        m_columnMap.clear();
        for (uint32_t number : parseNumberList(text))
            m_columnMap.push_back(columnOf(number));
        return true;
    case SortColumnsToken:
        m_sortColumns.clear();
        for (uint32_t number : parseNumberList(text))
            m_sortColumns.push_back(columnOf(number));
        // Naming sort columns also switches row sorting on, so no separate sort option is needed.
        m_sortFlags |= TableEntry::SortRows;
        return true;
    case ColumnOptionsToken:
        m_columnOptions = parseNumberList(text);
        return true;
    default:
        return TableBox::setParameter(token, text, attributes, xScale, yScale);
    }
}

void ListBox::realize()
{
    {
        BoxScope scope(*this);
        Logger::Instance()->Log(
            LogCat::Button, LogLevel::Diag, "ListBox::realize port=%d row=%d column=%d", m_listPort, m_rows, m_columns);
        // With 5 rows and 3 columns a page is 5 items, there are 15 cells, and scrolling goes one
        // row at a time.
        m_displayPageSize = m_rows;
        m_cellCount = m_rows * m_columns;
        m_scrollStep = 1;
        m_alignToColumns = false;
        // A list of options that does not fit the column count is dropped whole and replaced by 1
        // for each column.
        if (m_columnOptions.size() != m_columns)
            m_columnOptions.assign(m_columns, 1);
        // A map of the wrong length is not completed but overwritten: with 3 columns, a map of two
        // entries becomes 0, 1, 2. Column types start at 0 below, and updateCell replaces them
        // once it knows the table's.
        if (m_columnMap.size() != m_columns) {
            m_columnMap.resize(m_columns);
            std::iota(m_columnMap.begin(), m_columnMap.end(), 0u);
        }
        if (m_columnTypes.size() != m_columns)
            m_columnTypes.assign(m_columns, 0);
    }
    TableBox::realize();
}

bool ListBox::isAtTop() const
{
    return getSelectedIndex() == 0;
}

bool ListBox::isAtBottom() const
{
    // An empty table counts index 0 as its bottom; with 10 rows the bottom is index 9.
    return getSelectedIndex() == (m_tableMax ? m_tableMax - 1 : 0);
}

bool ListBox::processChannel(uint32_t code, uint32_t state)
{
    // Only the press sorts, so a press and its release do not toggle the order twice.
    if (code >= c_firstHeaderChannel && code <= c_lastHeaderChannel && state != 0) {
        pressHeader(code - c_firstHeaderChannel);
        return true;
    }
    if (code >= c_firstCellChannel && code < c_firstCellChannel + m_cellCount && m_columns != 0) {
        const uint32_t n = code - c_firstCellChannel;
        const uint32_t item = n / m_columns + m_displayIndex;
        if (state != 0) {
            // The item's channel is pressed before the selection moves; the release branch lets
            // the channel go and leaves the selection alone.
            pressItemChannel(item, true);
            selectDisplayItem(item, n % m_columns, true);
            updateCell(false, false, 0);
        } else {
            pressItemChannel(item, false);
        }
        return true;
    }
    return false;
}

void ListBox::pressHeader(uint32_t displayColumn)
{
    // Ignores headers beyond the map and those mapped to a column the table does not have.
    if (displayColumn >= m_columnMap.size() || m_columnMap[displayColumn] >= m_columnCount)
        return;
    const uint32_t column = m_columnMap[displayColumn];
    // A newly chosen column starts in forward order and is promoted among the sort columns.
    // Pressing the same header again just flips the direction, so a third press is forward again.
    if (column != m_sortColumn) {
        m_sortFlags = (m_sortFlags | TableEntry::SortRows) & ~static_cast<uint32_t>(TableEntry::ReverseRows);
        promoteSortColumn(column);
    } else {
        m_sortFlags ^= TableEntry::ReverseRows;
    }
    m_sortColumn = column;
    m_tableDirty = m_itemsDirty = m_selectDirty = true;
    updateCell(false, false, 0);
}

void ListBox::jumpToCharacter(uint32_t column, uint8_t character)
{
    // Other characters are ignored, so the selection stays where it is.
    if (!std::isalnum(character))
        return;
    uint32_t found = 0;
    bool any = false;
    {
        TableManager* tables = TableManager::getInstance();
        // The block ends the lock before updateCell is called, which takes the same mutex itself.
        KvMutexLocker lock(tables->entryMutex());
        TableEntry* table = tables->getTable(m_tablePort, m_tableAddress);
        if (!table)
            return;
        const int wanted = std::toupper(character);
        // Searches in table order, not display order, and stops at the first match without regard
        // to case. That is why the result goes to selectTableItem and not to selectDisplayItem.
        for (uint32_t row = 0; row < table->rowCount() && !any; ++row) {
            const GfWideString& cell = table->getCell(row, column);
            if (!cell.empty() && std::toupper(static_cast<unsigned char>(cell[0] & 0xFF)) == wanted) {
                found = row;
                any = true;
            }
        }
    }
    if (!any)
        return;
    selectTableItem(found, 0);
    showItemSelected();
    updateCell(false, false, 0);
}

void ListBox::executeCommand(CommandData& command)
{
    // Ids outside the list commands go to the button; those inside end here, whereas a grid box
    // passes them on as well.
    if (command.id < SortOptions || command.id > Reorder) {
        Button::executeCommand(command);
        return;
    }
    BoxScope scope(*this);
    const uint16_t* words = command.record<CmdWordsRecord>().values;
    switch (command.id) {
    case SortOptions:
        m_sortFlags = words[0];
        // Sort, link, column and filter commands just mark the table; the cells follow with a
        // later updateCell, so a group of settings costs one refresh.
        m_tableDirty = true;
        break;
    case TableLink:
        m_tablePort = words[0];
        m_tableAddress = words[1];
        m_tableDirty = true;
        break;
    case Position: {
        // Positions count from 1 in the command and from 0 here: 5 becomes 4, and both 0 and 1
        // mean the first item.
        const uint32_t n = words[0] ? words[0] - 1u : 0u;
        if (selectionFollowsNavigation()) {
            selectDisplayItem(n, 0, false);
            showItemSelected();
        } else {
            // Scrolls the list without touching the selection.
            setDisplayIndex(n, true);
        }
        updateCell(false, false, 0);
        break;
    }
    case JumpTo: {
        const auto& jump = command.record<CmdListJumpRecord>();
        jumpToCharacter(jump.column ? jump.column - 1u : 0u, jump.character);
        break;
    }
    case MoveSelection:
        moveItemSelected(command.record<CmdSignedRecord>().value);
        // The selection moves in either case; only scrolling it into view depends on the platform.
        if (selectionFollowsNavigation())
            showItemSelected();
        updateCell(false, false, 0);
        break;
    case SelectRow:
        selectTableItem(words[0] ? words[0] - 1u : 0u, 0);
        showItemSelected();
        updateCell(false, false, 0);
        break;
    case ColumnList:
        m_columnMap = columnListOf(command);
        m_tableDirty = true;
        break;
    case SortList: {
        const std::vector<uint32_t> columns = columnListOf(command);
        m_sortColumns.assign(columns.begin(), columns.end());
        m_tableDirty = true;
        break;
    }
    case Filter: {
        const uint16_t column = command.record<CmdListFilterRecord>().column;
        m_filterColumn = std::min<uint32_t>(column ? column - 1u : 0u, c_maxColumn);
        m_filterText = filterTextOf(command);
        m_tableDirty = true;
        break;
    }
    case Update:
        m_tableDirty = true;
        // New table data may have moved the selected row, so where the selection follows
        // navigation it is looked up again by its key.
        updateCell(selectionFollowsNavigation(), false, 0);
        break;
    case Reorder:
        // Values other than 0 and 1 leave the mode unchanged.
        if (words[0] == 0 || words[0] == 1)
            m_reorderMode = words[0] == 1;
        break;
    default:
        break;
    }
}

void ListBox::updateCell(bool restoreSelect, bool keepOrder, int pageShift)
{
    Logger::Instance()->Log(LogCat::Button, LogLevel::Diag,
        "ListBox::updateCell row=%d col=%d index=%d d_table=%d d_item=%d d_select=%d restoreSelect=%d", m_rows,
        m_columns, m_displayIndex, m_tableDirty, m_itemsDirty, m_selectDirty, restoreSelect);
    if (m_cellsMissing)
        return;
    TableManager* tables = TableManager::getInstance();
    // Covers the whole refresh, since the table pointer is used down to the last line that stores
    // the key.
    KvMutexLocker lock(tables->entryMutex());
    bool rebuilt = false;
    TableEntry* table = prepareRefresh(keepOrder, &rebuilt);
    if (rebuilt)
        updateLevels();
    // Pages are moved before the cells are filled, so the fill below already works from the new
    // first item.
    if (table && keepOrder && pageShift != 0)
        moveDisplayIndex(pageShift * static_cast<int>(m_displayPageSize), true);
    uint32_t offset = 0;
    if (table) {
        // Only a sparse list uses the table's display offset, which leaves that many lines at the
        // top without an item.
        offset = m_sparseSize != 0 ? table->m_displayOffset : 0;
        int64_t found = -1;
        if (m_itemsDirty) {
            // Cleared before filling, so a mark set during the fill survives for the next refresh.
            m_itemsDirty = false;
            const uint32_t pastEnd = table->rowCount();
            for (uint32_t r = 0; r < m_rows; ++r) {
                uint32_t row = pastEnd;
                if (r >= offset) {
                    const uint64_t position = static_cast<uint64_t>(r) - offset + m_displayIndex;
                    if (position < m_displayList.size())
                        row = m_displayList[static_cast<std::size_t>(position)];
                }
                for (uint32_t c = 0; c < m_columns; ++c) {
                    // A map shorter than the display gives the column one past the last, so the
                    // cell is still filled and loses its old content.
                    const uint32_t column = c < m_columnMap.size() ? m_columnMap[c] : table->columnCount();
                    const uint32_t type = table->getColumnType(column);
                    // Looks for the remembered key in the first table column of the visible rows;
                    // with duplicates the topmost line wins.
                    if (restoreSelect && c == 0 && row < pastEnd && !m_selectedKey.empty()
                        && table->getCell(row, 0) == m_selectedKey && found < 0)
                        found = r;
                    // Types are compared on the first line only, before any cell of that display
                    // column is filled. Clearing the column later would wipe cells written in this
                    // pass.
                    if (r == 0 && c < m_columnTypes.size() && type != m_columnTypes[c]) {
                        m_columnTypes[c] = type;
                        for (uint32_t line = 0; line < m_rows; ++line)
                            clearCell(line * m_columns + c);
                    }
                    fillCell(r * m_columns + c, type, table->getCell(row, column));
                }
            }
        }
        if (restoreSelect && found >= 0)
            selectDisplayItem(static_cast<uint32_t>(found) + m_displayIndex, 0, false);
        // Tested after the restore, so a selection moved just above is included in this feedback.
        if (m_selectDirty) {
            m_selectDirty = false;
            // Signed, because the first line can lie before the list: index 0 with offset 2 gives
            // -2.
            writeSelectionFeedback(static_cast<int64_t>(m_displayIndex) - offset, m_columns);
        }
    }
    const uint32_t selected = getSelectedIndex();
    // The key is renewed on each pass that gets this far, and cleared when the selection has no
    // row behind it, so that a later restore does not search for a row that is gone.
    if (table && m_tableGood && selected < m_selectState.size() && selected < m_displayList.size())
        m_selectedKey = table->getCell(m_displayList[selected], 0);
    else
        m_selectedKey.clear();
}
