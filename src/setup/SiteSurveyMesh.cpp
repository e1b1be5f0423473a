#include "setup/SiteSurveyMesh.h"

#include "base/Logger.h"
#include "setup/MeshRadio.h"
#include "setup/ScanList.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"

#include <algorithm>

namespace {

Logger* log()
{
    return Logger::Instance();
}

} // namespace

const ScanElementMesh SiteSurveyMesh::blankElement {};

SiteSurveyMesh::SiteSurveyMesh(SetupHost& host, MeshRadio& radio, TimerManager* timers)
    : TimerInterface(timers)
    , m_host(host)
    , m_radio(radio)
{
    m_sortColumn = 0;
    setSortDirection(true);
    m_host.command(makeShowCommand(794, true));
    clearScreen();
    timerStart(c_updateMs, 0, c_updateTimerId);
}

SiteSurveyMesh::~SiteSurveyMesh()
{
    timerStopAll();
}

void SiteSurveyMesh::setText(uint32_t address, const std::string& text)
{
    m_host.command(makeTextCommand(address, 0) + setupCommandText(text.c_str()));
}

void SiteSurveyMesh::enable(uint32_t address, bool on)
{
    m_host.command(makeEnableCommand(address, on));
}

void SiteSurveyMesh::timerDone(int id)
{
    if (id != c_updateTimerId)
        return;
    if (!m_host.hasPopup(c_popupName)) {
        log()->Print("SiteSurveyMesh::timerDone MESH_SITE_SURVEY_POPUP_NAME not found, deleting");
        timerStop(c_updateTimerId);
        return;
    }
    log()->Print("SiteSurveyMesh::timerDone");
    if (!m_radio.hasTransport()) {
        log()->Print("SiteSurveyMesh::timerDone No Mesh Transport available");
        updateScreen();
        log()->Print("SiteSurveyMesh::timerDone exit");
        return;
    }
    log()->Print("SiteSurveyMesh::timerDone checking for new networks");
    MeshRadio::Network network;
    while (m_radio.networkEntry(m_nextIndex, network)) {
        log()->Print("SiteSurveyMesh::timerDone network %s found at index %i", network.extPanId.c_str(), m_nextIndex);
        addScanElement(network.extPanId.c_str(), network.channel, network.flag);
        ++m_nextIndex;
    }
    if (!m_radio.hasRadio() || !m_radio.networkScanRunning()) {
        updateScanCounts();
        log()->Print("SiteSurveyMesh::timerDone starting survey");
        m_radio.startNetworkScan();
        m_nextIndex = 0;
        log()->Print("SiteSurveyMesh::timerDone starting survey done");
    }
    updateScreen();
    log()->Print("SiteSurveyMesh::timerDone exit");
}

void SiteSurveyMesh::addScanElement(const char* extPanId, int channel, bool flag)
{
    const std::string id = extPanId ? extPanId : "";
    // The channel byte keeps one network heard on two channels apart.
    const std::string key = id + static_cast<char>(static_cast<uint8_t>(channel));
    std::lock_guard<std::mutex> lock(m_listMutex);
    log()->Print("SiteSurveyMesh::addScanElement %s %i", id.c_str(), static_cast<int>(m_elements.size()));
    auto at = m_elements.find(key);
    if (at != m_elements.end()) {
        at->second.flag = flag;
        at->second.lifetime = c_newLifetime;
    } else {
        ScanElementMesh entry;
        entry.name = GfString(key.data(), key.size());
        entry.extPanId = id.c_str();
        entry.channel = channel;
        entry.flag = flag;
        entry.lifetime = c_newLifetime;
        m_elements.emplace(key, entry);
    }
    log()->Print("SiteSurveyMesh::addScanElement done %i", static_cast<int>(m_elements.size()));
}

void SiteSurveyMesh::updateScanCounts()
{
    log()->Print("SiteSurveyMesh::updateScanCounts");
    std::lock_guard<std::mutex> lock(m_listMutex);
    ageScanList(m_elements);
}

std::vector<ScanElementMesh> SiteSurveyMesh::elements()
{
    std::lock_guard<std::mutex> lock(m_listMutex);
    return copyScanList(m_elements);
}

std::vector<ScanElementMesh> SiteSurveyMesh::sorted()
{
    std::vector<ScanElementMesh> list = elements();
    const int column = m_sortColumn;
    std::stable_sort(list.begin(), list.end(), [column](const ScanElementMesh& a, const ScanElementMesh& b) {
        switch (column) {
        case 1:
            return a.channel < b.channel;
        case 2:
            return a.flag < b.flag;
        default:
            return std::string(a.name.c_str(), a.name.length()) < std::string(b.name.c_str(), b.name.length());
        }
    });
    if (!m_sortDirection)
        std::reverse(list.begin(), list.end());
    return list;
}

void SiteSurveyMesh::selectNetwork(int channel)
{
    if (channel < 740 || channel >= 740 + c_rows)
        return;
    std::lock_guard<std::mutex> lock(m_selectMutex);
    m_pendingRow = channel - 740;
    m_rowPressed = true;
}

ScanElementMesh SiteSurveyMesh::getSelectedNetwork()
{
    std::lock_guard<std::mutex> lock(m_selectMutex);
    return m_selected;
}

void SiteSurveyMesh::markListed(const GfString& name, bool selected)
{
    // An entry aged out meanwhile stays out: nothing is marked.
    std::lock_guard<std::mutex> lock(m_listMutex);
    auto at = m_elements.find(std::string(name.c_str(), name.length()));
    if (at != m_elements.end())
        at->second.selected = selected;
}

void SiteSurveyMesh::takeRowPress(std::vector<ScanElementMesh>& list)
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
    ScanElementMesh& entry = list[static_cast<size_t>(index)];
    const ScanElementMesh previous = getSelectedNetwork();
    if (entry.selected) {
        entry.selected = false;
        markListed(entry.name, false);
        {
            std::lock_guard<std::mutex> lock(m_selectMutex);
            m_selected = blankElement;
        }
        enable(793, false);
        return;
    }
    if (previous.selected) {
        for (ScanElementMesh& other : list) {
            if (other.name == previous.name)
                other.selected = false;
        }
        markListed(previous.name, false);
    }
    entry.selected = true;
    markListed(entry.name, true);
    std::lock_guard<std::mutex> lock(m_selectMutex);
    m_selected = entry;
}

void SiteSurveyMesh::updateScreen()
{
    log()->Print("SiteSurveyMesh::updateScreen");
    std::vector<ScanElementMesh> list = sorted();
    takeRowPress(list);
    const int size = static_cast<int>(list.size());
    log()->Print("SiteSurveyMesh::updateScreen setting scroll");
    enable(791, size - m_firstRow > c_rows);
    enable(790, m_firstRow > 0);
    for (int row = 0; row < c_rows; ++row) {
        const uint32_t base = 740 + 5 * static_cast<uint32_t>(row);
        const int index = m_firstRow + row;
        const uint16_t button = static_cast<uint16_t>(740 + row);
        if (index < size) {
            const ScanElementMesh& entry = list[static_cast<size_t>(index)];
            setText(base, entry.extPanId.c_str());
            setText(base + 1, std::to_string(entry.channel));
            setText(base + 2, entry.flag ? "Yes" : "No");
            m_host.setChannel(button, entry.selected ? 1 : 0);
            if (entry.selected)
                enable(793, true);
        } else {
            for (uint32_t field = 0; field < 5; ++field)
                setText(base + field, "");
            m_host.setChannel(button, 0);
        }
    }
}

void SiteSurveyMesh::clearScreen()
{
    for (int row = 0; row < c_rows; ++row) {
        for (uint32_t field = 0; field < 5; ++field)
            setText(740 + 5 * static_cast<uint32_t>(row) + field, "");
        m_host.setChannel(static_cast<uint16_t>(740 + row), 0);
    }
    for (uint32_t address : { 790u, 791u, 793u })
        enable(address, false);
    m_firstRow = 0;
    std::lock_guard<std::mutex> lock(m_selectMutex);
    m_pendingRow = -1;
    m_rowPressed = false;
}

void SiteSurveyMesh::sortSelect(int column)
{
    if (column == m_sortColumn) {
        setSortDirection(!m_sortDirection);
    } else {
        m_sortColumn = column;
        setSortDirection(true);
    }
    for (uint32_t address : { 794u, 795u, 796u })
        m_host.command(makeShowCommand(address, false));
    m_host.command(makeShowCommand(column == 1 ? 795 : column == 2 ? 796 : 794, true));
    m_firstRow = 0;
}

void SiteSurveyMesh::setSortDirection(bool ascending)
{
    m_sortDirection = ascending;
    for (uint16_t channel = 759; channel <= 761; ++channel)
        m_host.setChannel(channel, ascending ? 0 : 1);
}

void SiteSurveyMesh::scrollUp()
{
    if (m_firstRow > 0)
        --m_firstRow;
}

void SiteSurveyMesh::scrollDown()
{
    ++m_firstRow;
}
