// The list controls of a table box with their repeat, scroll events,
// navigation and the reorder mode.
#include "ui/widgets/TableBox.h"

#include "base/Logger.h"
#include "event/NavigationEvent.h"
#include "resources/TableEntry.h"
#include "resources/TableManager.h"
#include "ui/panel/ScrollEvent.h"

void TableBox::channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source)
{
    (void)source;
    channelInput(static_cast<uint32_t>(port), static_cast<uint32_t>(channel), state != 0 ? 1u : 0u);
}

void TableBox::channelInput(uint32_t port, uint32_t code, uint32_t state)
{
    BoxScope scope(*this);
    Logger::Instance()->Log(LogCat::Button, LogLevel::Diag,
        "TableBox::channelInput wPort[%u], wChannel[%u], bState[%u]", port, code, state);
    if (state == 0)
        stopRepeat();
    if (m_rows != 0 && m_columns != 0 && !processChannel(code, state) && state != 0)
        startRepeat(code);
}

void TableBox::startRepeat(uint32_t code)
{
    if (!processRepeat(code))
        return;
    m_repeatCount = 0;
    m_repeatCode = code;
    timerStart(c_repeatFirstMs, 1, c_repeatTimerId);
}

void TableBox::stopRepeat()
{
    timerStop(c_repeatTimerId);
    m_repeatCode = 0;
    m_repeatCount = 0;
}

void TableBox::timerDone(int id)
{
    if (id == c_flushTimerId) {
        // The scope's end sends what is queued.
        BoxScope scope(*this);
    } else if (id == c_repeatTimerId) {
        BoxScope scope(*this);
        if (m_repeatCode != 0) {
            ++m_repeatCount;
            bool again = processRepeat(m_repeatCode);
            if (again && m_repeatCount >= 13)
                again = processRepeat(m_repeatCode);
            if (again)
                timerStart(m_repeatCount < 6 ? c_repeatMs : c_repeatFastMs, 1, c_repeatTimerId);
        }
    }
    Button::timerDone(id);
}

bool TableBox::processRepeat(uint32_t code)
{
    Logger::Instance()->Log(LogCat::Button, LogLevel::Diag, "TableBox::processRepeat %d", code);
    const bool sparse = isSparse();
    const uint32_t offset = sparse ? getSparseOffset() : 0;
    const int step = static_cast<int>(m_scrollStep);
    const int page = static_cast<int>(m_displayPageSize);
    const int all = static_cast<int>(m_tableMax);
    const uint32_t top = m_sparseSize ? m_sparseSize - 1 : 0;
    bool result = true;
    switch (code) {
    case 1:
    case 3:
    case 5:
        if (!sparse) {
            if (code == 5)
                rotateDisplayList(-m_rotation);
            moveDisplayIndex(code == 1 ? -step : code == 3 ? -page : -all, true);
        } else if (offset < top) {
            setSparseOffset(code == 1 ? offset + m_scrollStep : top);
            moveDisplayIndex(0, true);
        }
        result = code != 5;
        break;
    case 2:
    case 4:
    case 6:
        if (!sparse) {
            if (code == 6)
                rotateDisplayList(-m_rotation);
            moveDisplayIndex(code == 2 ? step : code == 4 ? page : all, true);
        } else if (offset != 0) {
            if (code == 2)
                decSparseOffset(m_scrollStep);
            else
                setSparseOffset(0);
            moveDisplayIndex(0, true);
        }
        result = code != 6;
        break;
    case 7:
    case 8:
        return true;
    case 9:
    case 10:
        return false;
    case 11:
        if (sparse && getSelectedIndex() <= top && !isAtTop()) {
            incSparseOffset(m_scrollStep);
            moveItemSelected(0);
        } else if (!sparse || !isAtTop()) {
            moveItemSelected(-step);
        }
        showItemSelected();
        break;
    case 12:
        if (sparse && offset != 0 && !isAtBottom()) {
            decSparseOffset(m_scrollStep);
            moveItemSelected(0);
        } else if (!sparse || !isAtBottom()) {
            moveItemSelected(step);
        }
        showItemSelected();
        break;
    case 13:
    case 14:
    case 17:
    case 18:
        moveItemSelected(code == 13 ? -page : code == 14 ? page : code == 17 ? -1 : 1);
        showItemSelected();
        break;
    case 15:
    case 16:
        rotateDisplayList(-m_rotation);
        moveItemSelected(code == 15 ? -all : all);
        showItemSelected();
        result = false;
        break;
    default:
        return false;
    }
    updateCell(false, false, 0);
    return result;
}

void TableBox::handleScroll(ScrollEvent* event)
{
    if (!event || event->getType() != Event::ScrollStart)
        return;
    BoxScope scope(*this);
    const bool down = event->getDirection() == ScrollEvent::Down;
    Logger::Instance()->Log(
        LogCat::Misc, LogLevel::Diag, down ? "TableBox::handleScroll: Down" : "TableBox::handleScroll: Up");
    const int step = static_cast<int>(m_scrollStep);
    moveDisplayIndex(down ? step : -step, true);
    updateCell(false, false, 0);
}

void TableBox::handleNavigation(NavigationEvent* event)
{
    if (!event)
        return;
    bool passOn = false;
    {
        BoxScope scope(*this);
        Logger* log = Logger::Instance();
        const bool sparse = isSparse();
        const int step = static_cast<int>(m_scrollStep);
        const int page = static_cast<int>(m_displayPageSize);
        auto move = [&](int offset) {
            moveItemSelected(offset);
            showItemSelected();
            updateCell(false, false, 0);
        };
        switch (event->getDirection()) {
        case 0:
            log->Log(LogCat::Misc, LogLevel::Diag, "TableBox::handleNavigation: NavSelect");
            sendCustom(getSelectedIndex() - (sparse ? getSparseOffset() : 0), 0, ItemActivated);
            passOn = true;
            break;
        case 1:
            log->Log(LogCat::Misc, LogLevel::Diag, "TableBox::handleNavigation: Left");
            if (isAtLeft())
                passOn = true;
            else
                move(-1);
            break;
        case 2:
            log->Log(LogCat::Misc, LogLevel::Diag, "TableBox::handleNavigation: right");
            if (isAtRight())
                passOn = true;
            else
                move(1);
            break;
        case 3:
            log->Log(LogCat::Misc, LogLevel::Diag, "TableBox::handleNavigation: Down");
            if (m_reorderMode) {
                reorderStep(1);
            } else if (isAtBottom() && !canWrap()) {
                if (!sparse) {
                    passOn = true;
                } else {
                    showItemSelected();
                    updateCell(false, false, 0);
                }
            } else {
                if (sparse && getSparseOffset() != 0)
                    decSparseOffset(m_scrollStep);
                move(step);
            }
            break;
        case 4:
            log->Log(LogCat::Misc, LogLevel::Diag, "TableBox::handleNavigation: Up");
            if (m_reorderMode)
                reorderStep(-1);
            else if (isAtTop() && !canWrap())
                passOn = !sparse;
            else
                move(-step);
            break;
        case 5:
            log->Log(LogCat::Misc, LogLevel::Diag, "TableBox::handleNavigation: Page Up");
            move(-page);
            break;
        case 6:
            log->Log(LogCat::Misc, LogLevel::Diag, "TableBox::handleNavigation: Page Down");
            move(page);
            break;
        default:
            log->Log(LogCat::Misc, LogLevel::Diag, "TableBox::handleNavigation: dir=%d, sending to Button",
                event->getDirection());
            passOn = true;
            break;
        }
    }
    // The focus moves through the panel, with the box unlocked.
    if (passOn)
        Button::handleNavigation(event);
}

// Moves the table row shown at the selected position past the row shown
// next to it, so that a sorted or filtered list moves the row the user sees;
// the display list follows the move, as the refresh keeps its order.
void TableBox::reorderStep(int direction)
{
    if (direction > 0 ? isAtBottom() : isAtTop())
        return;
    const uint32_t selected = getSelectedIndex();
    const int64_t neighbour = static_cast<int64_t>(selected) + direction;
    if (selected >= m_displayList.size() || neighbour < 0 || neighbour >= static_cast<int64_t>(m_displayList.size()))
        return;
    TableManager* tables = TableManager::getInstance();
    {
        KvMutexLocker lock(tables->entryMutex());
        TableEntry* table = tables->getTable(m_tablePort, m_tableAddress);
        if (!table)
            return;
        const uint32_t from = m_displayList[selected];
        const uint32_t to = m_displayList[static_cast<std::size_t>(neighbour)];
        if (from >= table->rowCount() || to >= table->rowCount())
            return;
        table->moveRow(from, static_cast<int32_t>(to) - static_cast<int32_t>(from));
        for (uint32_t& row : m_displayList) {
            if (row == from)
                row = to;
            else if (from < to && row > from && row <= to)
                --row;
            else if (to < from && row >= to && row < from)
                ++row;
        }
        std::swap(m_displayList[selected], m_displayList[static_cast<std::size_t>(neighbour)]);
    }
    int shift = 0;
    if (direction > 0) {
        if (selected - m_displayIndex == m_displayPageSize - 1 && m_displayIndex + 1 < m_displayList.size())
            shift = 1;
    } else if (selected == m_displayIndex && selected >= m_displayPageSize) {
        shift = -1;
    }
    updateCell(true, true, shift);
}
