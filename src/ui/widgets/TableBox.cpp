/*
 * Shows a movable window of a data table's rows through a block of page buttons. Settings arrive
 * through setParameter, realize binds the cells and registers the box on its list port, and later
 * inputs change the scroll position or the dirty flags and then call the subclass's updateCell.
 * State changes run inside a BoxScope, so outgoing events collect in m_outbox and leave through
 * send after the lock is released. When scrolling wraps past an end, the display list itself is
 * turned and m_rotation keeps the amount, so that it can be turned back. After the display list is
 * rebuilt, setupAfterReorder has to fit the scroll limit and the per-item vectors to its new size.
 */
#include "ui/widgets/TableBox.h"

#include "base/Logger.h"
#include "base/TimerThread.h"
#include "base/nStringVariant.h"
#include "base/nVariant.h"
#include "event/ChannelDispatcher.h"
#include "event/CommandData.h"
#include "event/LevelDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "resources/TableEntry.h"
#include "resources/TableManager.h"
#include "ui/panel/Page.h"
#include "ui/panel/PagePanelInterface.h"
#include "ui/widgets/State.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

// Reads the leading decimal number and stops at the first other character: " 12ab" gives 12, while
// null, empty text and "-5" give 0.
uint32_t readNumber(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        ++text;
    uint32_t value = 0;
    // The cast matters: isdigit is undefined for negative values, which plain char can hold for
    // bytes above 127.
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
        value = value * 10u + static_cast<uint32_t>(*text - '0');
    return value;
}

} // namespace

TableBox::BoxScope::BoxScope(TableBox& box)
    : m_box(box)
    , m_lock(std::in_place, box)
{
    // Counted with the lock already held, so the depth belongs to the thread that owns the box and
    // tells nested scopes from the outermost one.
    ++m_box.m_scopeDepth;
}

TableBox::BoxScope::~BoxScope()
{
    if (--m_box.m_scopeDepth != 0)
        return;
    if (m_box.m_deferFlush) {
        m_box.m_deferFlush = false;
        // Read before the lock goes, since another thread may change the queue right afterwards.
        // The flag is cleared here too, so the deferral covers just this outermost scope.
        const bool pending = !m_box.m_outbox.empty();
        m_lock.reset();
        if (pending)
            m_box.timerStart(TimerThread::c_minimumPeriod, 1, c_flushTimerId);
        return;
    }
    // One thread at a time sends, in queue order, until nothing is left; a
    // scope that ends meanwhile (on another thread, or inside a send on the
    // sending thread) leaves its items to it. Nobody waits for the sender,
    // so the dispatchers' locks cannot close a cycle through the box.
    if (m_box.m_flushing)
        return;
    m_box.m_flushing = true;
    for (;;) {
        std::vector<Outgoing> out;
        // Taking the whole queue by swap leaves an empty one for items that are added while the
        // lock is released. The next pass picks those up, after the ones taken now.
        out.swap(m_box.m_outbox);
        if (out.empty()) {
            // Cleared under the same lock that found the queue empty. A thread that queues an item
            // later therefore sees no sender and sends it itself, so nothing is left stranded.
            m_box.m_flushing = false;
            return;
        }
        m_lock.reset();
        m_box.send(out);
        m_lock.emplace(m_box);
    }
}

// Must be called with the box unlocked, because the dispatchers and the panel may call back into
// it. It works on the vector that the scope took out of the queue and reads no queue state.
void TableBox::send(const std::vector<Outgoing>& out)
{
    for (const Outgoing& item : out) {
        switch (item.kind) {
        case Outgoing::Level: {
            nVariant value;
            value.setUByte(static_cast<uint8_t>(item.values[0]));
            // The box names itself as the source so that levelInput can recognise and drop its own
            // report.
            LevelDispatcher::getInstance()->sendLevel(item.port, item.code, &value, this);
            break;
        }
        case Outgoing::SendChannel:
            ChannelDispatcher::getInstance()->sendChannel(item.port, item.code, item.values[0], this);
            break;
        case Outgoing::SetChannel:
            ChannelDispatcher::getInstance()->setChannel(item.port, item.code, item.values[0], nullptr);
            break;
        case Outgoing::Custom: {
            nStringVariant text(1);
            text.assign(item.text.data(), item.text.size());
            StringCommandDispatcher::getInstance()->sendCustomEvent(
                item.port, getAddressCode(), item.code, 0, item.values[0], item.values[1], item.values[2], &text);
            break;
        }
        case Outgoing::Flip:
            PagePanelInterface::get()->flipToPage(item.text, true, true, GfString(), 0, 15, false);
            break;
        }
    }
}

TableBox::TableBox(Model* parent, TimerManager& timers)
    : Button(parent, timers)
{
}

TableBox::~TableBox()
{
    // Timers are stopped before the box leaves the dispatchers, and both happen while its members
    // still exist.
    timerStopAll();
    if (m_routerRegistered) {
        ChannelDispatcher::getInstance()->unregisterRouter(this, static_cast<uint16_t>(m_listPort));
        LevelDispatcher::getInstance()->unregisterRouter(this, static_cast<uint16_t>(m_listPort));
    }
}

// One character after a number is swallowed as its separator, and a further non-digit ends the
// list. "3, 1;2" gives 3, 1, 2, but "3,,1" gives just 3 because the second comma stands where a
// number should start.
std::vector<uint32_t> TableBox::parseNumberList(const char* text)
{
    std::vector<uint32_t> out;
    if (!text)
        return out;
    for (;;) {
        while (*text == ' ' || *text == '\t')
            ++text;
        if (!std::isdigit(static_cast<unsigned char>(*text)))
            break;
        uint32_t value = 0;
        for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
            value = value * 10u + static_cast<uint32_t>(*text - '0');
        out.push_back(value);
        if (*text == '\0')
            break;
        ++text;
    }
    return out;
}

uint32_t TableBox::columnOf(uint32_t number)
{
    // The subtraction is unsigned, so 0 wraps to the largest value and is then capped: 1 gives 0,
    // 50 gives 49, and both 0 and 60 give 50.
    return std::min<uint32_t>(number - 1u, c_maxColumn);
}

GfWideString TableBox::filterTextOf(const CommandData& command)
{
    const auto& record = command.record<CmdListFilterRecord>();
    GfWideString text;
    // Stops one short of c_textSize, so a text without a terminating zero is cut off instead of
    // being read past its end.
    for (std::size_t i = 0; i + 1 < CommandData::c_textSize; ++i) {
        // Going through unsigned char keeps an 8-bit character such as 0xE9 at 233 instead of
        // turning it negative.
        const uint32_t c = record.encoding == 0 ? static_cast<unsigned char>(record.text[i]) : record.wide[i];
        if (c == 0)
            break;
        text.push_back(static_cast<wchar_t>(c));
    }
    return text;
}

std::vector<uint32_t> TableBox::columnListOf(const CommandData& command)
{
    const auto& record = command.record<CmdListRecord>();
    std::vector<uint32_t> columns;
    // The count comes with the command, so it is limited to the size of the array before it is
    // used as a loop bound.
    const std::size_t count = std::min<std::size_t>(record.count, std::size(record.values));
    for (std::size_t i = 0; i < count; ++i)
        columns.push_back(columnOf(record.values[i]));
    return columns;
}

bool TableBox::setParameter(
    int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale)
{
    BoxScope scope(*this);
    switch (token) {
    case TablePort:
        // Ports and addresses keep their low 16 bits, the width the dispatchers take: 70000
        // becomes 4464.
        m_tablePort = readNumber(text) & 0xFFFFu;
        return true;
    case TableAddress:
        m_tableAddress = readNumber(text) & 0xFFFFu;
        return true;
    case ListPort:
        m_listPort = readNumber(text) & 0xFFFFu;
        return true;
    case CellRows:
        // The cap also bounds the grid: a text of "5000" gives 1024 rows.
        m_rows = std::min<uint32_t>(readNumber(text), 1024);
        return true;
    case CellColumns:
        m_columns = std::min<uint32_t>(readNumber(text), 1024);
        return true;
    case FilterText:
        m_filterText.clear();
        // Null text counts as empty and so clears the filter.
        for (const char* c = text ? text : ""; *c; ++c)
            m_filterText.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
        return true;
    case FilterColumn:
        m_filterColumn = columnOf(readNumber(text));
        return true;
    case Wrap:
        m_wrap = readNumber(text) != 0;
        return true;
    case SparseSize:
        m_sparseSize = readNumber(text);
        return true;
    default:
        return Button::setParameter(token, text, attributes, xScale, yScale);
    }
}

// Binds the cells, makes the first refresh and queues the starting level under the lock, then
// registers the routers without it. The scope's end sends the queue, so on the first call the
// starting level goes out before the box listens on its port.
void TableBox::realize()
{
    Logger* log = Logger::Instance();
    bool registerNow = false;
    {
        BoxScope scope(*this);
        log->Log(LogCat::Button, LogLevel::Diag, "TableBox::realize port=%d row=%d column=%d", m_listPort, m_rows,
            m_columns);
        if (m_cellCount == 0) {
            if (m_rows == 0)
                log->Log(LogCat::Button, LogLevel::Info, "TableBox::realize ERROR Zero rows");
            if (m_columns == 0)
                log->Log(LogCat::Button, LogLevel::Info, "TableBox::realize ERROR Zero columns");
        } else if (auto* page = dynamic_cast<Page*>(getParent())) {
            for (const std::vector<Model*>* list : { &page->getButtons(), &page->getExtraButtons() }) {
                auto it = std::find(list->begin(), list->end(), static_cast<Model*>(this));
                if (it == list->end())
                    continue;
                const std::size_t at = static_cast<std::size_t>(it - list->begin());
                // The cells are the m_cellCount entries right after the box. With the box at index
                // 4 and 6 cells, the last one is index 10, so the list needs at least 11 entries.
                if (at + m_cellCount < list->size()) {
                    m_cells.clear();
                    for (std::size_t i = 1; i <= m_cellCount; ++i)
                        m_cells.push_back(dynamic_cast<Button*>((*list)[at + i]));
                    m_cellsMissing = false;
                }
                break;
            }
        }
        if (m_cellCount != 0 && m_cellsMissing)
            log->Log(LogCat::Button, LogLevel::Info, "TableBox::realize not enough buttons for cells");
        m_alwaysShowSelection = !hasNavNeighbors();
        if (m_listPort == 0) {
            log->Log(LogCat::Button, LogLevel::Info, "TableBox::realize ERROR listHighPort Zero");
        } else if (!m_routerRegistered) {
            // Set while locked, before the registration itself, so that a second realize cannot
            // register the box again. The destructor uses the same flag to decide whether to
            // unregister.
            m_routerRegistered = true;
            registerNow = true;
        }
        if (m_sortColumns.empty())
            m_sortColumns.push_back(0);
        updateCell(false, false, 0);
        // 255 stands for the top of the list, the value updateLevels computes for display index 0.
        queueLevel(1, 255);
    }
    // Registered with the box unlocked: the dispatchers hold their own locks
    // while they call routers.
    if (registerNow) {
        ChannelDispatcher::getInstance()->registerRouter(this, static_cast<uint16_t>(m_listPort));
        LevelDispatcher::getInstance()->registerRouter(this, static_cast<uint16_t>(m_listPort));
    }
    Button::realize();
}

bool TableBox::canTakeNavFocus() const
{
    ModelLock lock(*this);
    // A box whose table has no rows refuses the focus, as there is no item to move to.
    return m_tableMax != 0;
}

void TableBox::gotNavFocus()
{
    // The base class runs before the scope opens, so whatever it triggers does not happen under a
    // lock taken here.
    Button::gotNavFocus();
    BoxScope scope(*this);
    m_selectDirty = true;
    updateCell(false, false, 0);
}

void TableBox::lostNavFocus(bool hideOnly)
{
    Button::lostNavFocus(hideOnly);
    BoxScope scope(*this);
    m_selectDirty = true;
    updateCell(false, false, 0);
}

void TableBox::checkFeedback()
{
    Button::checkFeedback();
    BoxScope scope(*this);
    if (!m_tableGood || m_cellsMissing)
        return;
    m_selectDirty = true;
    updateCell(false, false, 0);
}

void TableBox::refresh(bool restoreSelect, bool keepOrder, int pageShift)
{
    BoxScope scope(*this);
    updateCell(restoreSelect, keepOrder, pageShift);
}

std::vector<uint32_t> TableBox::getDisplayList() const
{
    ModelLock lock(*this);
    // Returns a copy made under the lock, so the caller can walk it while other threads reorder
    // the list.
    return m_displayList;
}

uint32_t TableBox::getDisplayIndex() const
{
    ModelLock lock(*this);
    return m_displayIndex;
}

int32_t TableBox::getRotation() const
{
    ModelLock lock(*this);
    return m_rotation;
}

uint32_t TableBox::getSelected() const
{
    ModelLock lock(*this);
    return getSelectedIndex();
}

uint32_t TableBox::getDisplayMax() const
{
    ModelLock lock(*this);
    return m_displayMax;
}

bool TableBox::isTableGood() const
{
    ModelLock lock(*this);
    return m_tableGood;
}

bool TableBox::isReorderMode() const
{
    ModelLock lock(*this);
    return m_reorderMode;
}

void TableBox::queueLevel(uint16_t level, uint32_t value)
{
    if (m_listPort == 0)
        return;
    Outgoing item(Outgoing::Level);
    item.port = static_cast<uint16_t>(m_listPort);
    item.code = level;
    // Levels are one byte wide, so higher bits are dropped here.
    item.values[0] = static_cast<int32_t>(value & 0xFFu);
    m_outbox.push_back(std::move(item));
}

void TableBox::queueChannel(bool set, uint16_t port, uint16_t channel, int state)
{
    // Port 0 is the setup pages': a box without a list port drives nothing.
    if (port == 0)
        return;
    Outgoing item(set ? Outgoing::SetChannel : Outgoing::SendChannel);
    item.port = port;
    item.code = channel;
    item.values[0] = state;
    m_outbox.push_back(std::move(item));
}

bool TableBox::processChannel(uint32_t code, uint32_t state)
{
    (void)code;
    (void)state;
    return true;
}

void TableBox::promoteSortColumn(uint32_t column)
{
    // Removing the column first keeps the list free of duplicates, and the others stay in order
    // behind it: promoting 2 in {0, 1, 2} gives {2, 0, 1}.
    m_sortColumns.erase(std::remove(m_sortColumns.begin(), m_sortColumns.end(), column), m_sortColumns.end());
    m_sortColumns.push_front(column);
}

// Levels and table links.

void TableBox::updateLevels()
{
    Logger::Instance()->Log(LogCat::Button, LogLevel::Diag, "TableBox::updateLevels");
    // Runs from 255 at the top to 0 at the bottom: index 5 of 10 gives 255 - 127 = 128. A list
    // that fits its page has no range to divide by and reports 255.
    const uint32_t level1 = m_displayMax == 0 ? 255u : (255u - m_displayIndex * 255u / m_displayMax) % 256u;
    // An empty table divides by zero: the float rules give the thumb its
    // whole length for any page and none without one.
    const float f = m_tableMax ? 255.0f / static_cast<float>(m_tableMax) : 0.0f;
    uint32_t size = 0;
    uint32_t pos = 0;
    if (m_tableMax == 0) {
        size = m_displayPageSize ? 255u : 0u;
    } else {
        const float s = static_cast<float>(m_displayPageSize) * f;
        size = s > 254.0f ? 255u : static_cast<uint32_t>(s);
        const float p = static_cast<float>(m_displayIndex) * f;
        pos = p > 65535.0f ? 65535u : static_cast<uint32_t>(p);
    }
    // Levels 2 and 3 are the lower and upper edge of a scroll bar thumb, counted from the bottom.
    // With 20 rows, a page of 5 and index 10, the size is 63 and the position 127, so the edges
    // are 65 and 128.
    const uint32_t level2 = (255u - pos - size) % 256u;
    const uint32_t level3 = (level2 + size) % 256u;
    queueLevel(1, level1);
    queueLevel(2, level2);
    queueLevel(3, level3);
}

void TableBox::levelInput(uint16_t port, uint16_t level, const nVariant* value, VORPNotification* source)
{
    // The source test stops an echo from moving the list: index 5 of 10 goes out as 128, which
    // would come back as index 4 through rounding.
    if (level != 1 || port != m_listPort || source == static_cast<VORPNotification*>(this) || !value)
        return;
    BoxScope scope(*this);
    m_deferFlush = true;
    const int32_t v = value->toInt();
    // The inverse of level 1: 255 or more gives index 0, and 0 or less gives the last scroll
    // position.
    const uint32_t index = v < 255 ? m_displayMax * static_cast<uint32_t>(255 - std::max(v, 0)) / 255u : 0u;
    // Passing false keeps setDisplayIndex from answering the sender's level with levels of its
    // own.
    setDisplayIndex(index, false);
    updateCell(false, false, 0);
}

// Sparse lists.

bool TableBox::sparseList() const
{
    const bool sparse = m_tableMax < m_displayPageSize;
    Logger::Instance()->Log(LogCat::Button, LogLevel::Diag,
        "TableBox::sparseList(): m_tableMax=%d, m_displayPageSize=%d", m_tableMax, m_displayPageSize);
    return sparse;
}

bool TableBox::canWrap() const
{
    if (!m_wrap)
        return false;
    if (m_sparseSize == 0)
        return true;
    // With a sparse size set, wrapping needs enough rows to fill the page: 3 rows on a page of 5
    // do not wrap. Without a sparse size, even a short list does.
    return !sparseList();
}

uint32_t TableBox::getSparseOffset() const
{
    TableManager* tables = TableManager::getInstance();
    // The offset lives in the table entry, not in the box, so the entry mutex must stay held from
    // the lookup until the pointer is no longer used.
    KvMutexLocker lock(tables->entryMutex());
    TableEntry* table = tables->getTable(m_tablePort, m_tableAddress);
    return table ? table->m_displayOffset : 0u;
}

void TableBox::setSparseOffset(uint32_t n)
{
    TableManager* tables = TableManager::getInstance();
    KvMutexLocker lock(tables->entryMutex());
    if (TableEntry* table = tables->getTable(m_tablePort, m_tableAddress))
        table->m_displayOffset = n;
    m_itemsDirty = true;
}

void TableBox::decSparseOffset(uint32_t n)
{
    TableManager* tables = TableManager::getInstance();
    KvMutexLocker lock(tables->entryMutex());
    if (TableEntry* table = tables->getTable(m_tablePort, m_tableAddress))
        if (table->m_displayOffset >= n)
            table->m_displayOffset -= n;
    m_itemsDirty = true;
}

void TableBox::incSparseOffset(uint32_t n)
{
    TableManager* tables = TableManager::getInstance();
    KvMutexLocker lock(tables->entryMutex());
    if (TableEntry* table = tables->getTable(m_tablePort, m_tableAddress))
        table->m_displayOffset += n;
    m_itemsDirty = true;
}

// The display list.

void TableBox::rotateDisplayList(int n)
{
    if (!m_displayList.empty() && n != 0) {
        const int64_t size = static_cast<int64_t>(m_displayList.size());
        int64_t shift = n % size;
        // The remainder keeps the sign of n, while std::rotate needs an offset inside the list: -1
        // in a list of 4 becomes 3.
        if (shift < 0)
            shift += size;
        std::rotate(m_displayList.begin(), m_displayList.begin() + shift, m_displayList.end());
    }
    // Adds up the full n, not the reduced shift, so rotating by -m_rotation restores the unrotated
    // order.
    m_rotation += n;
}

// Call this once m_displayList holds its new order. The table may be null; if not, its offset is
// written here without taking a lock, so the caller must already hold the entry mutex.
void TableBox::setupAfterReorder(TableEntry* table, uint32_t item, uint32_t column)
{
    Logger::Instance()->Log(LogCat::Button, LogLevel::Diag,
        "TableBox::setupAfterReorder m_selectAlways[%d], m_selectState.size()[%d]", m_selectAlways,
        static_cast<int>(m_selectState.size()));
    m_tableMax = static_cast<uint32_t>(m_displayList.size());
    if (m_tableMax != 0)
        m_tableGood = true;
    PHAL* phal = PHALKeeper::getInstance()->phal();
    const bool follows = phal ? phal->listBoxCapability() : true;
    // Switches the permanent selection off but never back on, so it stays off on later calls until
    // other code sets it.
    if ((table && table->firstColumnOfType4() < table->columnCount()) || !follows)
        m_selectAlways = false;
    if (m_tableMax < m_displayPageSize) {
        m_displayMax = 0;
        // With a page of 7 and a sparse size of 3, 5 rows get offset 7 - 5 = 2, which puts them at
        // the page's end; 2 rows get offset 3 - 1 = 2.
        if (m_sparseSize != 0 && table)
            table->m_displayOffset = m_sparseSize < m_tableMax ? m_displayPageSize - m_tableMax : m_sparseSize - 1;
    } else {
        m_displayMax = m_tableMax - m_displayPageSize;
    }
    // Rounds the limit up to a whole line so that the last, partly filled line can be reached: 15
    // with 4 columns becomes 16.
    if (m_alignToColumns && m_columns != 0 && m_displayMax % m_columns != 0)
        m_displayMax += m_columns - m_displayMax % m_columns;
    // The old select channels have to be switched off before the vectors below are refilled,
    // because afterwards nothing records which ones were on.
    for (uint32_t position = 0; position < m_selectState.size(); ++position)
        if (m_selectState[position])
            setItemSelectChannel(position, false);
    // Press channels held for the old list are released with it.
    for (uint32_t position = 0; position < m_pressPort.size(); ++position)
        if (m_pressChannel[position] != 0)
            queueChannel(false, static_cast<uint16_t>(m_pressPort[position]),
                static_cast<uint16_t>(m_pressChannel[position]), 0);
    m_selectState.assign(m_tableMax, 0);
    // An index equal to the size means that no item is selected, which matches the flags just
    // cleared.
    m_selectedItem = m_tableMax;
    m_selectPort.assign(m_tableMax, 0);
    m_selectChannel.assign(m_tableMax, 0);
    m_pressPort.assign(m_tableMax, 0);
    m_pressChannel.assign(m_tableMax, 0);
    if (m_selectAlways && !m_selectState.empty())
        selectDisplayItem(item, column, false);
    m_itemsDirty = true;
    m_selectDirty = true;
    m_tableDirty = false;
}

void TableBox::setDisplayIndex(uint32_t index, bool report)
{
    Logger::Instance()->Log(LogCat::Button, LogLevel::Diag, "TableBox::setDisplayIndex cur=%d new=%d max=%d",
        m_displayIndex, index, m_displayMax);
    // An unchanged index still counts when the list can wrap, because moveDisplayIndex may have
    // rotated the rows beneath it.
    if (!m_tableGood || (index == m_displayIndex && !canWrap()))
        return;
    m_displayIndex = index;
    // A sparse list that cannot wrap may keep an index beyond the limit; in the other cases it is
    // clamped.
    if (m_displayIndex > m_displayMax && (m_sparseSize == 0 || canWrap()))
        m_displayIndex = m_displayMax;
    // Rounds down to the start of a line: index 10 with 4 columns becomes 8. It has to come before
    // the report so that the levels carry the final index.
    if (m_alignToColumns && m_columns != 0)
        m_displayIndex -= m_displayIndex % m_columns;
    if (report)
        updateLevels();
    m_selectDirty = true;
    m_itemsDirty = true;
}

void TableBox::moveDisplayIndex(int offset, bool report)
{
    Logger::Instance()->Log(LogCat::Misc, LogLevel::Diag, "TableBox::moveDisplayIndex cur=%d offset=%d max=%d",
        m_displayIndex, offset, m_displayMax);
    if (!m_tableGood)
        return;
    // Signed and wider than the index, so that a step above the first row shows up as a negative
    // number.
    int64_t cur = m_displayIndex;
    const bool wrap = canWrap();
    // A move against the current rotation first undoes that rotation. With rotation 3, an offset
    // of -2 turns the list back by 2 and leaves the index alone.
    if (wrap && ((m_rotation > 0 && offset < 0) || (m_rotation < 0 && offset > 0))) {
        if (std::abs(offset) <= std::abs(m_rotation)) {
            rotateDisplayList(offset);
            setDisplayIndex(static_cast<uint32_t>(cur), report);
            return;
        }
        const int32_t old = m_rotation;
        rotateDisplayList(-old);
        // The part used up by undoing the rotation is taken off the move: rotation 3 and offset -5
        // leave -2 for the index.
        offset += old;
    }
    const int64_t size = static_cast<int64_t>(m_displayList.size());
    if (offset > 0) {
        cur += offset;
        if (cur > m_displayMax) {
            if (wrap && static_cast<uint32_t>(offset) <= m_displayPageSize) {
                // With 10 rows, a page of 4 and limit 6, moving 3 down from index 5 rotates by 5 +
                // 3 - 10 = -2. Row 8 is then first in the list, so index 0 shows rows 8, 9, 0 and
                // 1.
                rotateDisplayList(static_cast<int>(m_displayIndex + offset - size));
                cur = 0;
            } else {
                cur = m_displayMax;
            }
        }
    } else if (offset < 0) {
        cur += offset;
        if (cur < 0) {
            if (wrap && static_cast<uint32_t>(-offset) <= m_displayPageSize) {
                // The mirror case: with the same sizes, moving 2 up from index 0 rotates by 10 - 6
                // - 2 = 2, and index 6 then shows rows 8, 9, 0 and 1. Steps longer than a page
                // stop at the end instead.
                rotateDisplayList(static_cast<int>(size - m_displayMax + cur));
                cur = m_displayMax;
            } else {
                cur = 0;
            }
        }
    }
    setDisplayIndex(static_cast<uint32_t>(cur), report);
}
