// The list of a site survey page, whatever it surveys (Wi-Fi access points,
// mesh networks): the entries heard, keyed in a map and aged by scan, ten
// rows of them on screen from a first row that the scroll buttons move, and
// one selection made by a press of a row's button and taken at the next
// drawing.
//
// The pages share their addresses: row r shows its fields from
// c_firstField + 5r on and is pressed on button c_firstRowButton + r; the
// scroll, act and sort buttons follow. Each page keeps what differs: its
// columns, its sort and what a row press does to the selection.
//
// Threads: entries are added by a scanning thread or timer while the buttons
// come from the input thread. The list and the selection have a lock each,
// never held together.
#pragma once

#include "setup/ScanList.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct SurveyChannels {
    static constexpr int c_rows = 10;
    static constexpr uint32_t c_fieldsPerRow = 5;
    // Row r's fields from c_firstField + c_fieldsPerRow * r on.
    static constexpr uint32_t c_firstField = 740;
    // Row r's button (its feedback marks the selected entry).
    static constexpr uint16_t c_firstRowButton = 740;
    // Sort direction marks, one per column.
    static constexpr uint16_t c_firstDirectionMark = 759;
    static constexpr uint32_t c_scrollUp = 790;
    static constexpr uint32_t c_scrollDown = 791;
    // Acts on the selected entry while it is on screen.
    static constexpr uint32_t c_actOnSelected = 793;
    // The sort column's mark, one per column.
    static constexpr uint32_t c_firstSortMark = 794;
};

template <class Element> class SurveyList {
public:
    explicit SurveyList(SetupHost& host)
        : m_host(host)
    {
    }

    // Runs fn on the entries under the list's lock.
    template <class Fn> auto withEntries(Fn&& fn)
    {
        std::lock_guard<std::mutex> lock(m_listMutex);
        return fn(m_entries);
    }
    std::vector<Element> elements()
    {
        std::lock_guard<std::mutex> lock(m_listMutex);
        return copyScanList(m_entries);
    }
    // One scan more: entries not heard for their lifetime leave.
    void age()
    {
        std::lock_guard<std::mutex> lock(m_listMutex);
        ageScanList(m_entries);
    }
    // A copy sorted by less, turned unless ascending.
    template <class Less> std::vector<Element> sorted(Less less, bool ascending)
    {
        std::vector<Element> list = elements();
        std::stable_sort(list.begin(), list.end(), less);
        if (!ascending)
            std::reverse(list.begin(), list.end());
        return list;
    }
    void markListed(const std::string& key, bool selected)
    {
        // An entry aged out meanwhile stays out: nothing is marked.
        std::lock_guard<std::mutex> lock(m_listMutex);
        auto at = m_entries.find(key);
        if (at != m_entries.end())
            at->second.selected = selected;
    }

    // A press of a row's button, taken at the next drawing; other channels
    // are not rows.
    void pressRow(int channel)
    {
        const int row = channel - SurveyChannels::c_firstRowButton;
        if (row < 0 || row >= SurveyChannels::c_rows)
            return;
        std::lock_guard<std::mutex> lock(m_selectMutex);
        m_pendingRow = row;
    }
    // The row pressed since the last drawing, or -1; the press is taken.
    int takeRowPress()
    {
        std::lock_guard<std::mutex> lock(m_selectMutex);
        return std::exchange(m_pendingRow, -1);
    }
    Element selected()
    {
        std::lock_guard<std::mutex> lock(m_selectMutex);
        return m_selected;
    }
    void setSelected(const Element& entry)
    {
        std::lock_guard<std::mutex> lock(m_selectMutex);
        m_selected = entry;
    }
    template <class Fn> void withSelected(Fn&& fn)
    {
        std::lock_guard<std::mutex> lock(m_selectMutex);
        fn(m_selected);
    }

    int firstRow() const { return m_firstRow; }
    void toFirstRow() { m_firstRow = 0; }
    void scrollUp()
    {
        if (m_firstRow > 0)
            --m_firstRow;
    }
    void scrollDown() { ++m_firstRow; }

    void setText(uint32_t address, const std::string& text)
    {
        m_host.command(makeTextCommand(address, 0) + setupCommandText(text.c_str()));
    }
    void enable(uint32_t address, bool on) { m_host.command(makeEnableCommand(address, on)); }
    void setField(int row, uint32_t field, const std::string& text)
    {
        setText(
            SurveyChannels::c_firstField + SurveyChannels::c_fieldsPerRow * static_cast<uint32_t>(row) + field, text);
    }
    void markRow(int row, bool selected)
    {
        m_host.setChannel(static_cast<uint16_t>(SurveyChannels::c_firstRowButton + row), selected ? 1 : 0);
    }
    void clearRow(int row)
    {
        for (uint32_t field = 0; field < SurveyChannels::c_fieldsPerRow; ++field)
            setField(row, field, "");
        markRow(row, false);
    }
    // The scroll buttons for a list of size entries from the first row.
    void showScroll(int size)
    {
        enable(SurveyChannels::c_scrollDown, size - m_firstRow > SurveyChannels::c_rows);
        enable(SurveyChannels::c_scrollUp, m_firstRow > 0);
    }
    // Every row empty, the buttons off, the first row on top and a press not
    // yet drawn dropped: it no longer names an entry.
    void clearScreen()
    {
        for (int row = 0; row < SurveyChannels::c_rows; ++row)
            clearRow(row);
        for (uint32_t address :
            { SurveyChannels::c_scrollUp, SurveyChannels::c_scrollDown, SurveyChannels::c_actOnSelected })
            enable(address, false);
        m_firstRow = 0;
        std::lock_guard<std::mutex> lock(m_selectMutex);
        m_pendingRow = -1;
    }
    // The mark of the sort column, the others' hidden.
    void showSortMark(uint32_t columns, uint32_t column)
    {
        for (uint32_t mark = 0; mark < columns; ++mark)
            m_host.command(makeShowCommand(SurveyChannels::c_firstSortMark + mark, false));
        m_host.command(makeShowCommand(SurveyChannels::c_firstSortMark + column, true));
    }
    void showDirection(uint16_t columns, bool ascending)
    {
        for (uint16_t mark = 0; mark < columns; ++mark)
            m_host.setChannel(static_cast<uint16_t>(SurveyChannels::c_firstDirectionMark + mark), ascending ? 0 : 1);
    }

private:
    SetupHost& m_host;
    std::map<std::string, Element> m_entries;
    std::mutex m_listMutex;
    std::mutex m_selectMutex;
    Element m_selected;
    int m_pendingRow = -1;
    // Moved by the buttons, read by the drawing on the timer's thread.
    std::atomic<int> m_firstRow { 0 };
};
