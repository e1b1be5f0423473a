#include "vorp/MasterScan.h"

#include "event/ChannelDispatcher.h"
#include "kv/kvHost.h"
#include "kv/kvLog.h"
#include "vorp/ScanEvent.h"
#include "vorp/VORPManager.h"
#include "vorp/VorpPanelServices.h"

#include <cstdio>

namespace {

KvLogger* scanLog()
{
    static KvLogger* log = kvLogGetLogger("comps.vorp");
    return log;
}

// A text from the network as a panel text: printable characters only, and
// no "|", which the command language reads as a line break.
std::string cleaned(const GfString& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
        out += (c < 0x20 || c >= 0x7F || c == '|') ? '?' : char(c);
    return out;
}

} // namespace

MasterScan::MasterScan(void* owner, VorpPanelServices& services, VORPManager* manager)
    : EventHandler(Join::Later)
    , m_owner(owner)
    , m_services(services)
    , m_manager(manager)
{
    setEventMask(Event::Extended);
    if (m_manager)
        m_manager->enableMasterScan(true);
    else
        kvLogError(scanLog(), "MasterScan::MasterScan no control-link manager; no scan");
    clearList();
    joinRegistry();
}

MasterScan::~MasterScan()
{
    leaveRegistry();
    if (m_manager)
        m_manager->enableMasterScan(false);
    std::lock_guard lock(m_dataMutex);
    m_masters.clear();
}

void MasterScan::event(Event* event)
{
    auto* extended = dynamic_cast<ExtendedEvent*>(event);
    if (!extended || extended->getExtendedType() != ExtendedEvent::ScanEvent)
        return;
    auto* scan = dynamic_cast<ScanEvent*>(extended);
    if (!scan)
        return;
    switch (scan->getStatus()) {
    case ScanEvent::ScanStatusError:
        kvLogError(scanLog(), "MasterScan::event: Error occurred during master scan.");
        break;
    case ScanEvent::ScanStatusMasterFound:
        addMaster(scan->getMac(), scan->getHost(), scan->getIp(), scan->getModel(), scan->getSystemNumber());
        break;
    default:
        kvLogError(scanLog(), "MasterScan::event: Unknown event received.");
        break;
    }
}

bool MasterScan::hasMasterAt(uint32_t address)
{
    std::lock_guard lock(m_dataMutex);
    if (address >= c_firstAddress && address < m_nextAddress)
        return true;
    kvLogInfo(scanLog(), "No master in selected position.  Ignore.");
    return false;
}

size_t MasterScan::masterCount()
{
    std::lock_guard lock(m_dataMutex);
    return m_masters.size();
}

std::string MasterScan::textCommand(uint32_t address, const std::string& text)
{
    return "^TXT-" + std::to_string(address) + ",0," + text;
}

std::string MasterScan::listText(const MsScanElementTypeStruct& e)
{
    char text[c_textSize];
    std::snprintf(text, sizeof text, "%4d     %s\n%-17s     %-15s     %s", int(e.systemNumber),
        cleaned(e.model).c_str(), cleaned(e.mac).c_str(), cleaned(e.ip).c_str(), cleaned(e.host).c_str());
    return text;
}

void MasterScan::send(const std::vector<std::string>& commands)
{
    for (const std::string& command : commands)
        m_services.panelCommand(c_port, command);
}

void MasterScan::clearList()
{
    {
        std::lock_guard lock(m_dataMutex);
        m_masters.clear();
    }
    clearDisplay();
}

void MasterScan::clearDisplay()
{
    for (uint32_t address = c_firstAddress; address <= c_lastAddress; ++address) {
        m_services.panelCommand(c_port, textCommand(address, ""));
        m_services.channels()->setChannel(c_port, uint16_t(address), 0, nullptr);
    }
    // Until a master answers, the first row says so: an empty list alone
    // does not tell a search that found nothing from one still running.
    m_services.panelCommand(c_port, textCommand(c_firstAddress, c_noneFound));
}

void MasterScan::addMaster(
    const GfString& mac, const GfString& host, const GfString& ip, const GfString& model, uint32_t systemNumber)
{
    std::vector<std::string> commands;
    {
        std::lock_guard lock(m_dataMutex);
        const GfString key = !mac.empty() && mac.find(':') != GfString::npos ? mac : ip;
        auto found = m_masters.find(key);
        MsScanElementTypeStruct* shown = nullptr;
        if (found != m_masters.end()) {
            MsScanElementTypeStruct& e = found->second;
            if (e.host == host && e.ip == ip && e.model == model && e.systemNumber == systemNumber)
                return;
            e.host = host;
            e.ip = ip;
            e.model = model;
            e.systemNumber = systemNumber;
            shown = &e;
        } else if (m_nextAddress <= m_lastAddress) {
            shown = &m_masters[key];
            *shown = { mac, host, ip, model, systemNumber, m_nextAddress++ };
        }
        if (shown && shown->listAddress >= c_firstAddress && shown->listAddress <= c_lastAddress)
            commands.push_back(textCommand(shown->listAddress, listText(*shown)));
    }
    send(commands);
}

MsScanElementTypeStruct MasterScan::getScanElement(uint32_t address)
{
    MsScanElementTypeStruct copy;
    {
        std::lock_guard lock(m_dataMutex);
        bool found = false;
        for (const auto& [key, element] : m_masters)
            if (element.listAddress == address) {
                copy = element;
                found = true;
                break;
            }
        if (!found)
            return MsScanElementTypeStruct();
    }
    const uint32_t resolved = m_services.resolveHost(std::string(copy.host.c_str()));
    if (resolved == 0) {
        kvLogInfo(scanLog(), "DNS cannot resolve hostname %s, using IP %s", copy.host.c_str(), copy.ip.c_str());
        copy.host = copy.ip;
    } else if (resolved != kvInetAddr(copy.ip.c_str())) {
        kvLogInfo(scanLog(),
            "DNS reporting different ip for hostname(%s/0x%x).  Assuming master reported IP is correct: %s",
            copy.host.c_str(), resolved, copy.ip.c_str());
        copy.host = copy.ip;
    }
    return copy;
}
