/*
 * Runs a table box in which each cell is one item, so the selection moves across as well as down.
 * Attributes and commands store the item column, the sorting, the filter and the table link;
 * updateCell turns that state into cell contents and selection feedback. realize has to derive the
 * page size, cell count and scroll step from the rows and columns before the base class realizes.
 * Whatever moves the selection does so first and calls updateCell afterwards, which rewrites just
 * the parts marked dirty.
 */
#include "ui/widgets/GridBox.h"

#include "base/Logger.h"
#include "event/CommandData.h"
#include "resources/TableEntry.h"
#include "resources/TableManager.h"
#include "ui/views/GridBoxView.h"

#include <algorithm>

GridBox::GridBox(Model* parent, TimerManager& timers)
    : TableBox(parent, timers)
{
}

GridBox::~GridBox() = default;

ModelView* GridBox::createView(ModelView* parentView)
{
    auto view = std::make_unique<GridBoxView>(this, dynamic_cast<View*>(parentView));
    GridBoxView* made = view.get();
    setView(std::move(view));
    made->createControllers();
    made->updateGeometry();
    return made;
}

bool GridBox::setParameter(int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale)
{
    BoxScope scope(*this);
    switch (token) {
    case ColumnMapToken: {
        // Of several numbers only the first counts, as the grid has a single item column; an empty
        // list is treated like the number 0.
        const std::vector<uint32_t> numbers = parseNumberList(text);
        m_itemColumn = columnOf(numbers.empty() ? 0u : numbers.front());
        return true;
    }
    case SortColumnsToken:
        m_sortColumns.clear();
        for (uint32_t number : parseNumberList(text))
            m_sortColumns.push_back(columnOf(number));
        return true;
    default:
        return TableBox::setParameter(token, text, attributes, xScale, yScale);
    }
}

void GridBox::realize()
{
    {
        // The scope closes before TableBox::realize, which then finds the layout complete. With 4
        // rows and 3 columns, the page and the cell count are both 12 and one scroll step is 3
        // items, a whole grid row.
        BoxScope scope(*this);
        m_alignToColumns = true;
        m_displayPageSize = m_cellCount = m_rows * m_columns;
        m_scrollStep = m_columns;
    }
    TableBox::realize();
}

// The division gives the grid row: with 4 columns, index 3 lies in row 0 and is at the top, index
// 4 lies in row 1 and is not. A grid without columns reports the edge before it can divide by
// zero.
bool GridBox::isAtTop() const
{
    return m_columns == 0 || getSelectedIndex() / m_columns == 0;
}

bool GridBox::isAtBottom() const
{
    return m_columns == 0 || getSelectedIndex() / m_columns >= m_tableMax / m_columns;
}

bool GridBox::isAtLeft() const
{
    return m_columns == 0 || getSelectedIndex() % m_columns == 0;
}

bool GridBox::isAtRight() const
{
    return m_columns == 0 || getSelectedIndex() % m_columns == m_columns - 1;
}

bool GridBox::processChannel(uint32_t code, uint32_t state)
{
    (void)state;
    // Header channels count as handled but change nothing here, while a list box sorts by them.
    if (code >= c_firstHeaderChannel && code <= c_lastHeaderChannel)
        return true;
    // Cell channels count from the first visible item: with m_displayIndex at 6, the third cell
    // selects item 8.
    if (code >= c_firstCellChannel && code < c_firstCellChannel + m_cellCount) {
        selectDisplayItem(m_displayIndex + (code - c_firstCellChannel), 0, false);
        updateCell(false, false, 0);
        return true;
    }
    return false;
}

void GridBox::executeCommand(CommandData& command)
{
    if (command.id >= SortOptions && command.id <= Update) {
        BoxScope scope(*this);
        const uint16_t* words = command.record<CmdWordsRecord>().values;
        switch (command.id) {
        case SortOptions:
            m_sortFlags = words[0];
            // Marks the table without refilling the cells, so several settings can arrive before
            // one updateCell, such as that of Update, applies them together.
            m_tableDirty = true;
            break;
        case TableLink:
            m_tablePort = words[0];
            m_tableAddress = words[1];
            m_tableDirty = true;
            break;
        case Position:
            selectDisplayItem(words[0], 0, false);
            showItemSelected();
            updateCell(false, false, 0);
            break;
        case MoveSelection:
            moveItemSelected(command.record<CmdSignedRecord>().value);
            showItemSelected();
            updateCell(false, false, 0);
            break;
        case SelectRow:
            selectTableItem(words[0], 0);
            showItemSelected();
            updateCell(false, false, 0);
            break;
        case ColumnList: {
            const auto& list = command.record<CmdListRecord>();
            // An empty list keeps the present item column.
            if (list.count > 0)
                m_itemColumn = list.values[0];
            break;
        }
        case SortList: {
            const std::vector<uint32_t> columns = columnListOf(command);
            m_sortColumns.assign(columns.begin(), columns.end());
            m_tableDirty = true;
            break;
        }
        case Filter:
            m_filterColumn = std::min<uint32_t>(command.record<CmdListFilterRecord>().column, c_maxColumn);
            m_filterText = filterTextOf(command);
            m_tableDirty = true;
            break;
        case Update:
            m_tableDirty = true;
            updateCell(false, false, 0);
            break;
        default:
            break;
        }
    }
    // Every command also reaches the box as a button.
    Button::executeCommand(command);
}

void GridBox::updateCell(bool restoreSelect, bool keepOrder, int pageShift)
{
    (void)restoreSelect;
    (void)keepOrder;
    (void)pageShift;
    if (m_cellsMissing)
        return;
    TableManager* tables = TableManager::getInstance();
    // Held to the end of the method, because the table pointer is read until the last cell is
    // filled.
    KvMutexLocker lock(tables->entryMutex());
    bool rebuilt = false;
    TableEntry* table = prepareRefresh(false, &rebuilt);
    // Without a table the method leaves here, so m_itemsDirty and m_selectDirty are not cleared
    // below and stay pending for a later refresh.
    if (!table) {
        m_itemType = 0;
        return;
    }
    if (m_itemsDirty) {
        m_itemsDirty = false;
        const uint32_t type = table->getColumnType(m_itemColumn);
        for (uint32_t n = 0; n < m_rows * m_columns; ++n) {
            // Added in 64 bits, so a large display index cannot wrap round to the start of the
            // list. Cells past the end of the list ask for row rowCount(), one past the last, and
            // are still filled, which replaces what they showed before.
            const uint64_t position = static_cast<uint64_t>(m_displayIndex) + n;
            const uint32_t row = position < m_displayList.size() ? m_displayList[static_cast<std::size_t>(position)]
                                                                 : table->rowCount();
            fillCell(n, type, table->getCell(row, m_itemColumn));
        }
        m_itemType = type;
    }
    if (m_selectDirty) {
        m_selectDirty = false;
        writeSelectionFeedback(static_cast<int64_t>(m_displayIndex), 1);
    }
}
