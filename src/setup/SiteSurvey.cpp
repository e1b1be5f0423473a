#include "setup/SiteSurvey.h"

#include "setup/ScanDataCollector.h"

#include <algorithm>
#include <cctype>

namespace {

std::string upper(const GfString& text)
{
    std::string out(text.c_str());
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

SiteSurvey::SiteSurvey(SetupHost& host, TimerManager& timers, bool collect)
    : TimerInterface(timers)
    , m_list(host)
{
    sortSelect(4);
    setSortDirection(false);
    clearScreen();
    if (collect) {
        m_collector = std::make_unique<ScanDataCollector>(*this);
        m_collector->start(ScanDataCollector::c_threadName, 100, 64000);
    }
    timerStart(c_updateMs, 0, c_updateTimerId);
}

SiteSurvey::~SiteSurvey()
{
    timerStopAll();
    clearScreen();
    // The collector's last scan may still add: it goes before the list.
    m_collector.reset();
}

void SiteSurvey::timerDone(int id)
{
    (void)id;
    updateScreen();
}

void SiteSurvey::addScanElement(
    const char* mac, const char* ssid, int channel, BroadcastSecurity security, const char* securityText, int signal)
{
    m_list.withEntries([&](std::map<std::string, _ScanElement>& entries) {
        auto at = entries.find(mac);
        if (at != entries.end()) {
            _ScanElement& entry = at->second;
            if (signal >= c_weakestSignal)
                entry.signal = signal;
            entry.lifetime = c_newLifetime;
            if (entry.security == SecurityUnknown) {
                entry.security = security;
                entry.securityText = securityText;
            }
            return;
        }
        if (signal < c_weakestSignal)
            return;
        _ScanElement entry;
        entry.mac = mac;
        entry.ssid = ssid;
        entry.channel = channel;
        entry.security = security;
        entry.securityText = securityText;
        entry.signal = signal;
        entry.lifetime = c_newLifetime;
        entries.emplace(mac, entry);
    });
}

void SiteSurvey::updateScanCounts()
{
    m_list.age();
}

std::vector<_ScanElement> SiteSurvey::elements()
{
    return m_list.elements();
}

std::vector<_ScanElement> SiteSurvey::sorted()
{
    const int column = m_sortColumn;
    return m_list.sorted(
        [column](const _ScanElement& a, const _ScanElement& b) {
            switch (column) {
            case 1:
                return upper(a.ssid) < upper(b.ssid);
            case 2:
                return a.channel > b.channel;
            case 3:
                return a.security < b.security;
            case 4:
                return a.signal < b.signal;
            default:
                return std::string(a.mac.c_str()) < std::string(b.mac.c_str());
            }
        },
        m_sortDirection);
}

void SiteSurvey::selectAP(int channel)
{
    m_list.pressRow(channel);
}

_ScanElement SiteSurvey::getSelectedAP()
{
    return m_list.selected();
}

void SiteSurvey::takeRowPress(const std::vector<_ScanElement>& list)
{
    const int row = m_list.takeRowPress();
    const int index = m_list.firstRow() + row;
    if (row < 0 || index >= static_cast<int>(list.size()))
        return;
    _ScanElement entry = list[index];
    const _ScanElement previous = getSelectedAP();
    if (previous.selected)
        m_list.markListed(previous.mac.c_str(), false);
    if (entry.selected) {
        m_list.setSelected(_ScanElement());
        return;
    }
    entry.selected = true;
    m_list.markListed(entry.mac.c_str(), true);
    m_list.setSelected(entry);
}

void SiteSurvey::updateScreen()
{
    takeRowPress(sorted());
    const std::vector<_ScanElement> list = sorted();
    const int size = static_cast<int>(list.size());
    // The act button works on the selection only while it is on screen.
    bool actOnSelected = false;
    m_list.showScroll(size);
    for (int row = 0; row < c_rows; ++row) {
        const int index = m_list.firstRow() + row;
        if (index >= size) {
            m_list.clearRow(row);
            continue;
        }
        const _ScanElement& entry = list[index];
        m_list.setField(row, 0, entry.ssid.c_str());
        m_list.setField(row, 1, std::to_string(entry.channel));
        m_list.setField(row, 2, entry.securityText.c_str());
        m_list.setField(row, 3, std::to_string(entry.signal) + " dBm");
        m_list.setField(row, 4, entry.mac.c_str());
        m_list.markRow(row, entry.selected);
        if (entry.selected && entry.securityText != "N/A") {
            m_list.withSelected([&](_ScanElement& selected) { selected.security = entry.security; });
            actOnSelected = true;
        }
    }
    m_list.enable(SurveyChannels::c_actOnSelected, actOnSelected);
}

void SiteSurvey::clearScreen()
{
    m_list.clearScreen();
}

// Columns 1 to 4 have the marks from the first on, the MAC column the last.
void SiteSurvey::sortSelect(int column)
{
    if (column == m_sortColumn) {
        setSortDirection(!m_sortDirection);
    } else {
        m_sortColumn = column;
        // The columns' marks show the new column's order too, not the one the
        // last column was turned to.
        setSortDirection(column != 4);
    }
    m_list.showSortMark(5, column >= 1 && column <= 4 ? static_cast<uint32_t>(column - 1) : 4);
    m_list.toFirstRow();
}

void SiteSurvey::setSortDirection(bool direction)
{
    m_sortDirection = direction;
    m_list.showDirection(5, direction);
}

void SiteSurvey::scrollUp()
{
    m_list.scrollUp();
}

void SiteSurvey::scrollDown()
{
    m_list.scrollDown();
}
