#include "setup/SiteSurveyMesh.h"

#include "base/Logger.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/mesh/MeshRadio.h"

#include <algorithm>

namespace {

Logger* log()
{
    return Logger::Instance();
}

// An entry's key in the list: its name with every byte, the channel's too.
std::string key(const GfString& name)
{
    return std::string(name.c_str(), name.length());
}

} // namespace

const ScanElementMesh SiteSurveyMesh::blankElement {};

SiteSurveyMesh::SiteSurveyMesh(SetupHost& host, MeshRadio& radio, TimerManager& timers)
    : TimerInterface(timers)
    , m_host(host)
    , m_radio(radio)
    , m_list(host)
{
    m_sortColumn = 0;
    setSortDirection(true);
    m_host.command(makeShowCommand(SurveyChannels::c_firstSortMark, true));
    clearScreen();
    timerStart(c_updateMs, 0, c_updateTimerId);
}

SiteSurveyMesh::~SiteSurveyMesh()
{
    timerStopAll();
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
    m_list.withEntries([&](std::map<std::string, ScanElementMesh>& entries) {
        log()->Print("SiteSurveyMesh::addScanElement %s %i", id.c_str(), static_cast<int>(entries.size()));
        auto at = entries.find(key);
        if (at != entries.end()) {
            at->second.flag = flag;
            at->second.lifetime = c_newLifetime;
        } else {
            ScanElementMesh entry;
            entry.name = GfString(key.data(), key.size());
            entry.extPanId = id.c_str();
            entry.channel = channel;
            entry.flag = flag;
            entry.lifetime = c_newLifetime;
            entries.emplace(key, entry);
        }
        log()->Print("SiteSurveyMesh::addScanElement done %i", static_cast<int>(entries.size()));
    });
}

void SiteSurveyMesh::updateScanCounts()
{
    log()->Print("SiteSurveyMesh::updateScanCounts");
    m_list.age();
}

std::vector<ScanElementMesh> SiteSurveyMesh::elements()
{
    return m_list.elements();
}

std::vector<ScanElementMesh> SiteSurveyMesh::sorted()
{
    const int column = m_sortColumn;
    return m_list.sorted(
        [column](const ScanElementMesh& a, const ScanElementMesh& b) {
            switch (column) {
            case 1:
                return a.channel < b.channel;
            case 2:
                return a.flag < b.flag;
            default:
                return std::string(a.name.c_str(), a.name.length()) < std::string(b.name.c_str(), b.name.length());
            }
        },
        m_sortDirection);
}

void SiteSurveyMesh::selectNetwork(int channel)
{
    m_list.pressRow(channel);
}

ScanElementMesh SiteSurveyMesh::getSelectedNetwork()
{
    return m_list.selected();
}

void SiteSurveyMesh::takeRowPress(std::vector<ScanElementMesh>& list)
{
    const int row = m_list.takeRowPress();
    const int index = m_list.firstRow() + row;
    if (row < 0 || index >= static_cast<int>(list.size()))
        return;
    ScanElementMesh& entry = list[static_cast<size_t>(index)];
    const ScanElementMesh previous = getSelectedNetwork();
    if (entry.selected) {
        entry.selected = false;
        m_list.markListed(key(entry.name), false);
        m_list.setSelected(blankElement);
        m_list.enable(SurveyChannels::c_actOnSelected, false);
        return;
    }
    if (previous.selected) {
        for (ScanElementMesh& other : list) {
            if (other.name == previous.name)
                other.selected = false;
        }
        m_list.markListed(key(previous.name), false);
    }
    entry.selected = true;
    m_list.markListed(key(entry.name), true);
    m_list.setSelected(entry);
}

void SiteSurveyMesh::updateScreen()
{
    log()->Print("SiteSurveyMesh::updateScreen");
    std::vector<ScanElementMesh> list = sorted();
    takeRowPress(list);
    const int size = static_cast<int>(list.size());
    log()->Print("SiteSurveyMesh::updateScreen setting scroll");
    m_list.showScroll(size);
    for (int row = 0; row < c_rows; ++row) {
        const int index = m_list.firstRow() + row;
        if (index >= size) {
            m_list.clearRow(row);
            continue;
        }
        const ScanElementMesh& entry = list[static_cast<size_t>(index)];
        m_list.setField(row, 0, entry.extPanId.c_str());
        m_list.setField(row, 1, std::to_string(entry.channel));
        m_list.setField(row, 2, entry.flag ? "Yes" : "No");
        m_list.markRow(row, entry.selected);
        if (entry.selected)
            m_list.enable(SurveyChannels::c_actOnSelected, true);
    }
}

void SiteSurveyMesh::clearScreen()
{
    m_list.clearScreen();
}

// Each column has its mark, in column order.
void SiteSurveyMesh::sortSelect(int column)
{
    if (column == m_sortColumn) {
        setSortDirection(!m_sortDirection);
    } else {
        m_sortColumn = column;
        setSortDirection(true);
    }
    m_list.showSortMark(3, column == 1 || column == 2 ? static_cast<uint32_t>(column) : 0);
    m_list.toFirstRow();
}

void SiteSurveyMesh::setSortDirection(bool ascending)
{
    m_sortDirection = ascending;
    m_list.showDirection(3, ascending);
}

void SiteSurveyMesh::scrollUp()
{
    m_list.scrollUp();
}

void SiteSurveyMesh::scrollDown()
{
    m_list.scrollDown();
}
