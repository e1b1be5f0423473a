// The selection of a table box, the actions of its action columns (types 3,
// 4 and 5), its custom events and the filling and clearing of its cells.
#include "ui/widgets/TableBox.h"

#include "base/Logger.h"
#include "event/ChannelDispatcher.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "resources/TableEntry.h"
#include "resources/TableManager.h"
#include "ui/widgets/State.h"

#include <algorithm>
#include <cctype>

namespace {

// The answers of this panel when there is no platform (tests).
bool selectionFollowsNavigation()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    return phal ? phal->listBoxCapability() : true;
}

bool reselectActivates()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    return phal ? phal->tableBoxCapability() : false;
}

GfString bytesOf(const GfWideString& text)
{
    GfString out;
    for (wchar_t c : text)
        if (static_cast<uint32_t>(c) <= 255)
            out.push_back(static_cast<char>(static_cast<unsigned char>(c)));
    return out;
}

// "port,channel" as two decimal numbers; false unless both are there.
bool parsePortChannel(const GfWideString& cell, uint32_t* port, uint32_t* channel)
{
    const GfString text = bytesOf(cell);
    const std::size_t comma = text.find(',');
    if (comma == GfString::npos)
        return false;
    auto number = [](const char* from, const char* end, uint32_t* out) {
        while (from < end && *from == ' ')
            ++from;
        uint64_t value = 0;
        const char* start = from;
        for (; from < end && std::isdigit(static_cast<unsigned char>(*from)); ++from)
            value = std::min<uint64_t>(value * 10u + static_cast<uint64_t>(*from - '0'), 0x10000u);
        *out = static_cast<uint32_t>(value);
        return from != start;
    };
    const char* begin = text.c_str();
    return number(begin, begin + comma, port) && number(begin + comma + 1, begin + text.size(), channel);
}

// A port the panel has: the master cannot make a row press a channel on a
// port of no element.
bool isPanelPort(uint32_t port)
{
    return port != 0 && port <= ChannelDispatcher::getInstance()->getPortCount();
}

} // namespace

uint32_t TableBox::getSelectedIndex() const
{
    return m_tableGood ? m_selectedItem : 0;
}

void TableBox::selectDisplayItem(uint32_t item, uint32_t column, bool pressed)
{
    Logger::Instance()->Log(LogCat::Button, LogLevel::Diag,
        "TableBox::selectDisplayItem item=%d column=%d tableGood=%d selectState.size=%d "
        "displayList.size=%d",
        item, column, m_tableGood, static_cast<int>(m_selectState.size()), static_cast<int>(m_displayList.size()));
    if (!m_tableGood || m_selectState.size() != m_displayList.size())
        return;
    if (const uint32_t offset = getSparseOffset(); offset != 0) {
        if (item < offset)
            return;
        item -= offset;
    }
    if (item >= m_selectState.size())
        return;
    if (item != m_selectedItem && m_selectedItem < m_selectState.size()) {
        const uint32_t position = m_selectedItem;
        sendCustom(position, column, ItemDeselected);
        m_selectState[position] = 0;
        m_selectedItem = static_cast<uint32_t>(m_selectState.size());
        setItemSelectChannel(position, false);
        m_selectDirty = true;
    }
    if ((selectionFollowsNavigation() || pressed) && flipToItemPage(item))
        return;
    if (!m_selectState[item]) {
        m_selectState[item] = 1;
        m_selectedItem = item;
        sendCustom(item, column, ItemSelected);
        setItemSelectChannel(item, true);
        m_selectDirty = true;
    } else if (reselectActivates()) {
        sendCustom(item, column, ItemActivated);
    }
}

void TableBox::selectTableItem(uint32_t row, uint32_t column)
{
    Logger::Instance()->Log(LogCat::Button, LogLevel::Diag, "TableBox::selectTableItem item=%d column=%d", row, column);
    // The master's row number is bounded by the display list's length, also
    // where a filtered list shows a row numbered past it.
    if (!m_tableGood || m_selectState.size() != m_displayList.size() || row >= m_displayList.size())
        return;
    auto it = std::find(m_displayList.begin(), m_displayList.end(), row);
    if (it != m_displayList.end())
        selectDisplayItem(static_cast<uint32_t>(it - m_displayList.begin()), 0, false);
}

void TableBox::moveItemSelected(int offset)
{
    Logger::Instance()->Log(LogCat::Button, LogLevel::Diag, "TableBox::moveItemSelected o=%d i=%d m=%d", offset,
        m_displayIndex, m_displayMax);
    if (!m_tableGood)
        return;
    if (!selectionFollowsNavigation()) {
        moveDisplayIndex(offset, true);
        return;
    }
    const int64_t s = getSelectedIndex();
    if (s >= static_cast<int64_t>(m_selectState.size()))
        return;
    const int64_t last = m_tableMax ? m_tableMax - 1 : 0;
    int64_t wanted = s;
    if (offset < 0) {
        if (-static_cast<int64_t>(offset) > s)
            wanted = canWrap() ? s + offset + 1 + last : 0;
        else
            wanted = s + offset;
    } else if (offset > 0) {
        wanted = s + offset;
        if (!canWrap()) {
            if (wanted >= last)
                wanted = last;
        } else if (wanted > last) {
            wanted = wanted - 1 - last;
        }
    }
    // A wrap by more than a whole list still lands inside it.
    wanted = std::clamp<int64_t>(wanted, 0, last);
    selectDisplayItem(static_cast<uint32_t>(wanted), 0, false);
}

void TableBox::showItemSelected()
{
    const uint32_t s = getSelectedIndex();
    Logger::Instance()->Log(LogCat::Button, LogLevel::Diag, "TableBox::showItemSelected cur=%d index=%d size=%d",
        m_displayIndex, s, static_cast<int>(m_selectState.size()));
    if (!m_tableGood || m_displayPageSize == 0 || s >= m_selectState.size())
        return;
    uint32_t index = m_displayIndex;
    if (selectionFollowsNavigation()) {
        while (s < index) {
            if (index <= m_displayPageSize) {
                index = 0;
                break;
            }
            index -= m_displayPageSize;
        }
        while (s >= index + m_displayPageSize) {
            index += m_displayPageSize;
            if (index >= m_displayMax) {
                index = m_displayMax;
                break;
            }
        }
    } else if (s < index) {
        index = s;
    } else if (s > index) {
        index = std::min(s, m_displayMax);
    }
    setDisplayIndex(index, true);
}

bool TableBox::setItemSelectChannel(uint32_t item, bool on)
{
    if (item >= m_selectPort.size())
        return false;
    if (!on) {
        if (m_selectChannel[item] == 0)
            return false;
        queueChannel(false, static_cast<uint16_t>(m_selectPort[item]), static_cast<uint16_t>(m_selectChannel[item]), 0);
        m_selectPort[item] = 0;
        m_selectChannel[item] = 0;
        return true;
    }
    uint32_t port = 0;
    uint32_t channel = 0;
    {
        TableManager* tables = TableManager::getInstance();
        KvMutexLocker lock(tables->entryMutex());
        TableEntry* table = tables->getTable(m_tablePort, m_tableAddress);
        if (!table || item >= m_displayList.size() || table->firstColumnOfType5() >= table->columnCount())
            return false;
        const GfWideString& cell = table->getCell(m_displayList[item], table->firstColumnOfType5());
        if (cell.empty() || !parsePortChannel(cell, &port, &channel))
            return false;
    }
    if (channel == 0 || channel > 0xFFFFu || !isPanelPort(port)) {
        if (port != 0 && channel != 0)
            Logger::Instance()->Log(LogCat::Button, LogLevel::Warn,
                "TableBox::setItemSelectChannel refused port=%u channel=%u", port, channel);
        return false;
    }
    m_selectPort[item] = port;
    m_selectChannel[item] = channel;
    queueChannel(false, static_cast<uint16_t>(port), static_cast<uint16_t>(channel), 1);
    return true;
}

void TableBox::pressItemChannel(uint32_t item, bool on)
{
    const uint32_t offset = getSparseOffset();
    if (item < offset)
        return;
    item -= offset;
    if (item >= m_pressPort.size())
        return;
    if (!on) {
        if (m_pressChannel[item] != 0 && isPanelPort(m_pressPort[item]))
            queueChannel(
                false, static_cast<uint16_t>(m_pressPort[item]), static_cast<uint16_t>(m_pressChannel[item]), 0);
        m_pressPort[item] = 0;
        m_pressChannel[item] = 0;
        return;
    }
    uint32_t port = 0;
    uint32_t channel = 0;
    {
        TableManager* tables = TableManager::getInstance();
        KvMutexLocker lock(tables->entryMutex());
        TableEntry* table = tables->getTable(m_tablePort, m_tableAddress);
        if (!table || item >= m_displayList.size() || table->firstColumnOfType3() >= table->columnCount())
            return;
        const GfWideString& cell = table->getCell(m_displayList[item], table->firstColumnOfType3());
        if (cell.empty() || !parsePortChannel(cell, &port, &channel))
            return;
    }
    if (channel == 0 || channel > 0xFFFFu || !isPanelPort(port)) {
        Logger::Instance()->Log(
            LogCat::Button, LogLevel::Warn, "TableBox::pressItemChannel refused port=%u channel=%u", port, channel);
        return;
    }
    m_pressPort[item] = port;
    m_pressChannel[item] = channel;
    queueChannel(false, static_cast<uint16_t>(port), static_cast<uint16_t>(channel), 1);
}

bool TableBox::flipToItemPage(uint32_t item)
{
    GfString name;
    {
        TableManager* tables = TableManager::getInstance();
        KvMutexLocker lock(tables->entryMutex());
        TableEntry* table = tables->getTable(m_tablePort, m_tableAddress);
        if (!table || item >= m_displayList.size() || table->firstColumnOfType4() >= table->columnCount())
            return false;
        const GfWideString& cell = table->getCell(m_displayList[item], table->firstColumnOfType4());
        if (cell.empty())
            return false;
        name = bytesOf(cell);
    }
    Outgoing flip(Outgoing::Flip);
    flip.text = name == "__previous__" ? GfString() : name;
    m_outbox.push_back(std::move(flip));
    return true;
}

void TableBox::sendCustom(uint32_t item, uint32_t column, uint32_t type)
{
    Logger::Instance()->Log(
        LogCat::Button, LogLevel::Diag, "TableBox::sendCustom item=%d column=%d type=%d", item, column, type);
    Outgoing event(Outgoing::Custom);
    {
        TableManager* tables = TableManager::getInstance();
        KvMutexLocker lock(tables->entryMutex());
        TableEntry* table = tables->getTable(m_tablePort, m_tableAddress);
        if (!table)
            return;
        if (item < m_displayList.size()) {
            event.values[1] = static_cast<int32_t>(m_displayList[item] + 1);
            event.text = bytesOf(table->getCell(m_displayList[item], 0));
        }
    }
    event.port = getAddressPort();
    event.code = static_cast<uint16_t>(type);
    event.values[0] = static_cast<int32_t>(m_tableAddress + (m_tablePort << 20));
    event.values[2] = static_cast<int32_t>(column + 1);
    m_outbox.push_back(std::move(event));
}

void TableBox::clearCell(uint32_t cell)
{
    if (cell >= m_cells.size() || !m_cells[cell])
        return;
    queueChannel(true, static_cast<uint16_t>(m_listPort), static_cast<uint16_t>(c_firstCellChannel + cell), 0);
    Button& button = *m_cells[cell];
    State* first = button.getState(0);
    State* second = button.getState(1);
    if (!first || !second)
        return;
    for (State* state : { first, second }) {
        state->setBitmap(GfString(), false);
        state->setIcon(0);
        state->setText(GfWideString());
    }
}

void TableBox::fillCell(uint32_t cell, uint32_t type, const GfWideString& text)
{
    if (cell >= m_cells.size() || !m_cells[cell])
        return;
    Button& button = *m_cells[cell];
    State* first = button.getState(0);
    State* second = button.getState(1);
    if (!first || !second)
        return;
    for (State* state : { first, second }) {
        if (type == 1) {
            state->setBitmap(bytesOf(text), false);
        } else if (type == 2) {
            uint32_t number = 0;
            for (wchar_t c : text) {
                if (c < L'0' || c > L'9')
                    break;
                number = std::min<uint32_t>(number * 10u + static_cast<uint32_t>(c - L'0'), 0xFFFFFFu);
            }
            state->setIcon(number);
        } else {
            state->setText(text);
        }
    }
}

void TableBox::writeSelectionFeedback(int64_t first, uint32_t perLine)
{
    const bool shown = m_alwaysShowSelection || hasNavFocus();
    for (uint32_t n = 0; n < m_cells.size(); ++n) {
        const int64_t position = first + n / (perLine ? perLine : 1);
        const bool on = shown && position >= 0 && position < static_cast<int64_t>(m_selectState.size())
            && m_selectState[static_cast<std::size_t>(position)] != 0;
        queueChannel(
            true, static_cast<uint16_t>(m_listPort), static_cast<uint16_t>(c_firstCellChannel + n), on ? 1 : 0);
    }
}

TableEntry* TableBox::prepareRefresh(bool keepOrder, bool* rebuilt)
{
    *rebuilt = false;
    TableManager* tables = TableManager::getInstance();
    TableEntry* table = tables->getTable(m_tablePort, m_tableAddress);
    if (!table) {
        m_tableGood = false;
        // A table made later may start at the same change count.
        m_tableDirty = true;
    } else if (table->changeCount() != m_changeCount || m_tableDirty) {
        m_tableGood = false;
        m_columnCount = table->columnCount();
        m_changeCount = table->changeCount();
        if (!keepOrder) {
            const std::vector<uint32_t> sortColumns(m_sortColumns.begin(), m_sortColumns.end());
            const GfWideString filterText = m_filterText;
            table->findRows(m_displayList, m_sortFlags, sortColumns, m_filterColumn, filterText);
            m_rotation = 0;
        } else {
            // Rows that left the table leave the kept order too.
            const uint32_t rows = table->rowCount();
            m_displayList.erase(std::remove_if(m_displayList.begin(), m_displayList.end(),
                                    [rows](uint32_t row) { return row >= rows; }),
                m_displayList.end());
        }
        setupAfterReorder(table, 0, 0);
        *rebuilt = true;
    }
    if (!m_tableGood) {
        for (uint32_t cell = 0; cell < m_rows * m_columns; ++cell)
            clearCell(cell);
        m_sortColumns.clear();
        return nullptr;
    }
    return table;
}
