#include "setup/SiteSurvey.h"

#include "setup/ScanDataCollector.h"
#include "setup/ScanList.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"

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

SiteSurvey::SiteSurvey(SetupHost& host, TimerManager* timers, bool collect)
    : TimerInterface(timers)
    , m_host(host)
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

void SiteSurvey::setText(uint32_t address, const std::string& text)
{
    m_host.command(makeTextCommand(address, 0) + setupCommandText(text.c_str()));
}

void SiteSurvey::enable(uint32_t address, bool on)
{
    m_host.command(makeEnableCommand(address, on));
}

void SiteSurvey::addScanElement(
    const char* mac, const char* ssid, int channel, BroadcastSecurity security, const char* securityText, int signal)
{
    std::lock_guard<std::mutex> lock(m_listMutex);
    auto at = m_elements.find(mac);
    if (at != m_elements.end()) {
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
    m_elements.emplace(mac, entry);
}

void SiteSurvey::updateScanCounts()
{
    std::lock_guard<std::mutex> lock(m_listMutex);
    ageScanList(m_elements);
}

std::vector<_ScanElement> SiteSurvey::elements()
{
    std::lock_guard<std::mutex> lock(m_listMutex);
    return copyScanList(m_elements);
}

std::vector<_ScanElement> SiteSurvey::sorted()
{
    std::vector<_ScanElement> list = elements();
    const int column = m_sortColumn;
    std::stable_sort(list.begin(), list.end(), [column](const _ScanElement& a, const _ScanElement& b) {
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
    });
    if (!m_sortDirection)
        std::reverse(list.begin(), list.end());
    return list;
}

void SiteSurvey::selectAP(int channel)
{
    if (channel < 740 || channel >= 740 + c_rows)
        return;
    std::lock_guard<std::mutex> lock(m_selectMutex);
    m_pendingRow = channel - 740;
    m_rowPressed = true;
}

_ScanElement SiteSurvey::getSelectedAP()
{
    std::lock_guard<std::mutex> lock(m_selectMutex);
    return m_selected;
}

void SiteSurvey::markListed(const GfString& mac, bool selected)
{
    // An entry aged out meanwhile stays out: nothing is marked.
    std::lock_guard<std::mutex> lock(m_listMutex);
    auto at = m_elements.find(mac.c_str());
    if (at != m_elements.end())
        at->second.selected = selected;
}

void SiteSurvey::takeRowPress(const std::vector<_ScanElement>& list)
{
    bool pressed;
    int row;
    {
        std::lock_guard<std::mutex> lock(m_selectMutex);
        pressed = m_rowPressed;
        row = m_pendingRow;
        m_rowPressed = false;
        m_pendingRow = -1;
    }
    const int index = m_firstRow + row;
    if (!pressed || row < 0 || index >= static_cast<int>(list.size()))
        return;
    _ScanElement entry = list[index];
    const _ScanElement previous = getSelectedAP();
    if (previous.selected)
        markListed(previous.mac, false);
    if (entry.selected) {
        std::lock_guard<std::mutex> lock(m_selectMutex);
        m_selected = _ScanElement();
        return;
    }
    entry.selected = true;
    markListed(entry.mac, true);
    std::lock_guard<std::mutex> lock(m_selectMutex);
    m_selected = entry;
}

void SiteSurvey::updateScreen()
{
    takeRowPress(sorted());
    const std::vector<_ScanElement> list = sorted();
    const int size = static_cast<int>(list.size());
    // 793 acts on the selection only while it is on screen.
    bool actOnSelected = false;
    enable(791, size - m_firstRow >= 11);
    enable(790, m_firstRow >= 1);
    for (int row = 0; row < c_rows; ++row) {
        const uint32_t base = 740 + 5 * row;
        const int index = m_firstRow + row;
        if (index < size) {
            const _ScanElement& entry = list[index];
            setText(base, entry.ssid.c_str());
            setText(base + 1, std::to_string(entry.channel));
            setText(base + 2, entry.securityText.c_str());
            setText(base + 3, std::to_string(entry.signal) + " dBm");
            setText(base + 4, entry.mac.c_str());
            m_host.setChannel(static_cast<uint16_t>(740 + row), entry.selected ? 1 : 0);
            if (entry.selected && entry.securityText != "N/A") {
                std::lock_guard<std::mutex> lock(m_selectMutex);
                m_selected.security = entry.security;
                actOnSelected = true;
            }
        } else {
            for (uint32_t field = 0; field < 5; ++field)
                setText(base + field, "");
            m_host.setChannel(static_cast<uint16_t>(740 + row), 0);
        }
    }
    enable(793, actOnSelected);
}

void SiteSurvey::clearScreen()
{
    for (uint32_t address = 740; address <= 789; ++address)
        setText(address, "");
    for (uint16_t channel = 740; channel <= 749; ++channel)
        m_host.setChannel(channel, 0);
    for (uint32_t address : { 790u, 791u, 793u })
        enable(address, false);
    m_firstRow = 0;
    // A row pressed before the page was emptied no longer names an entry.
    std::lock_guard<std::mutex> lock(m_selectMutex);
    m_pendingRow = -1;
    m_rowPressed = false;
}

void SiteSurvey::sortSelect(int column)
{
    if (column == m_sortColumn) {
        setSortDirection(!m_sortDirection);
    } else {
        m_sortColumn = column;
        m_sortDirection = column != 4;
    }
    for (uint32_t address = 794; address <= 798; ++address)
        m_host.command(makeShowCommand(address, false));
    m_host.command(makeShowCommand(column >= 1 && column <= 4 ? 794 + column - 1 : 798, true));
    m_firstRow = 0;
}

void SiteSurvey::setSortDirection(bool direction)
{
    m_sortDirection = direction;
    for (uint16_t channel = 759; channel <= 763; ++channel)
        m_host.setChannel(channel, direction ? 0 : 1);
}

void SiteSurvey::scrollUp()
{
    if (m_firstRow > 0)
        --m_firstRow;
}

void SiteSurvey::scrollDown()
{
    ++m_firstRow;
}
