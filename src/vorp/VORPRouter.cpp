// The router's panel-to-master side: registration with the dispatchers, the
// Router operations and the link requests.
#include "vorp/VORPRouter.h"

#include "base/nStringVariant.h"
#include "base/nVariant.h"
#include "event/ChannelDispatcher.h"
#include "event/CommunicationDispatcher.h"
#include "event/LevelDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "kv/WdMonitorClient.h"
#include "kv/kvClock.h"
#include "kv/kvLog.h"
#include "settings/LocalInfo.h"
#include "vorp/VorpDevice.h"
#include "vorp/VorpPanelServices.h"
#include "vorp/VorpStack.h"
#include "vorp/VorpTransport.h"

#include <cstdio>
#include <cstring>

namespace {

VorpString linkText(const nStringVariant& text)
{
    return VorpString(text.data, text.length & 0xFFFF, text.type);
}

} // namespace

VORPRouter::VORPRouter(VorpPanelServices& services)
    : m_services(services)
    , m_log(kvLogGetLogger("comps.vorp"))
{
    const uint16_t ports = m_services.portCount();
    // Counted wider than a port number, so that the last port ends the loop.
    for (uint32_t port = 1; port <= ports; ++port) {
        kvLogInfo(m_log, "VORPRouter::VORPRouter Port=%u", port);
        registerPort(static_cast<uint16_t>(port));
    }
    m_nextClockUpdate = uint64_t(kvCurrentTimeGet()) + c_clockUpdateMs;
}

VORPRouter::~VORPRouter()
{
    {
        std::lock_guard lock(m_monitorMutex);
        m_VORPMonitor.reset();
    }
    for (uint16_t port : m_ports) {
        kvLogInfo(m_log, "VORPRouter::~VORPRouter Port=%d", port);
        m_services.channels()->unregisterRouter(this, port);
        m_services.levels()->unregisterRouter(this, port);
        m_services.strings()->unregisterRouter(this, port);
        m_services.communication()->unregisterRouter(this, port);
    }
}

void VORPRouter::registerPort(uint16_t port)
{
    m_services.channels()->registerRouter(this, port);
    m_services.levels()->registerRouter(this, port);
    m_services.strings()->registerRouter(this, port);
    m_services.communication()->registerRouter(this, port);
    m_ports.push_back(port);
}

bool VORPRouter::hasWatchdog() const
{
    std::lock_guard lock(m_monitorMutex);
    return m_VORPMonitor != nullptr;
}

VorpLevelValue VORPRouter::toLink(const nVariant& value, bool* known)
{
    VorpLevelValue out;
    out.setType(value.getType());
    const int width = VorpLevelValue::widthOf(value.getType());
    if (width > 0)
        std::memcpy(out.data(), value.valueBytes(), size_t(width));
    if (known)
        *known = width > 0;
    return out;
}

nVariant VORPRouter::fromLink(const VorpLevelValue& value, bool* known)
{
    nVariant out(value.getType());
    const int width = VorpLevelValue::widthOf(value.getType());
    if (width > 0)
        std::memcpy(out.valueBytes(), value.data(), size_t(width));
    if (known)
        *known = width > 0;
    return out;
}

void VORPRouter::channelInput(uint16_t port, uint16_t channel, int state, VORPNotification*)
{
    if (VorpDevice* device = m_pDevice.load())
        device->setInputChannel(port, channel, state != 0);
}

void VORPRouter::channelOutput(uint16_t port, uint16_t channel, int state, VORPNotification*)
{
    if (VorpDevice* device = m_pDevice.load())
        device->setOutputChannel(port, channel, state != 0);
}

void VORPRouter::levelInput(uint16_t port, uint16_t level, const nVariant* value, VORPNotification*)
{
    VorpDevice* device = m_pDevice.load();
    if (!device || !value)
        return;
    bool known = false;
    VorpLevelValue out = toLink(*value, &known);
    if (!known)
        kvLogError(m_log, "VORPRouter::levelInput Unknown Level type");
    device->setLevel(port, level, out);
}

int VORPRouter::stringInput(uint16_t port, const nStringVariant* text)
{
    VorpDevice* device = m_pDevice.load();
    if (!device || !text)
        return -1;
    device->sndString(port, linkText(*text));
    return 0;
}

int VORPRouter::commandInput(uint16_t port, const nStringVariant* text)
{
    VorpDevice* device = m_pDevice.load();
    if (!device || !text)
        return -1;
    device->sndCommand(port, linkText(*text));
    return 0;
}

int VORPRouter::customEvent(uint16_t port, uint16_t address, uint16_t eventId, uint16_t flag, int32_t value1,
    int32_t value2, int32_t value3, const nStringVariant* text)
{
    VorpDevice* device = m_pDevice.load();
    if (!device)
        return 0;
    device->sndCustomEvent(
        port, address, eventId, flag, value1, value2, value3, text ? linkText(*text) : VorpString(), VorpString());
    return 0;
}

int VORPRouter::miscCommunication(int request, void* data, const char* text)
{
    VorpDevice* device = m_pDevice.load();
    if (request == CommunicationDispatcher::GetSystemNumber && data)
        *static_cast<uint16_t*>(data) = 0;
    if (!device)
        return 0;
    switch (request) {
    case CommunicationDispatcher::SendMasterStatus:
        device->sendMasterStatusRequest();
        m_services.incStat(VorpLinkStatistics::MasterStatusMsgSent);
        break;
    case 2:
        device->GenerateGetTimeDateRequest(0, 0);
        break;
    case CommunicationDispatcher::GetSystemNumber:
        if (data)
            *static_cast<uint16_t*>(data) = device->getSystemNumber();
        break;
    case CommunicationDispatcher::SetUserPassword:
        if (data && text)
            device->SetUserPassword(static_cast<const char*>(data), text);
        break;
    case CommunicationDispatcher::SendTimeDate:
        if (data)
            device->GenerateSetTimeDate(0, *static_cast<const std::tm*>(data));
        break;
    case 8:
        device->setOnline(false);
        break;
    case 9:
        if (data)
            device->sendStandbyRequest(*static_cast<const uint8_t*>(data));
        break;
    case 10:
        device->sendStandbyPingRequest();
        break;
    case CommunicationDispatcher::SetDeviceNumber:
        if (data)
            device->setDeviceNumber(*static_cast<const uint16_t*>(data));
        break;
    case CommunicationDispatcher::GetDeviceNumber:
        if (data)
            *static_cast<uint16_t*>(data) = device->getDeviceNumber();
        break;
    case CommunicationDispatcher::SetRfbServerState:
        if (data)
            announceWebControl(uint32_t(*static_cast<const int*>(data)));
        break;
    default:
        kvLogError(m_log, "VORPRouter::miscCommunication Unknown Communication Request");
        break;
    }
    return 0;
}

void VORPRouter::announceWebControl(uint32_t state)
{
    VorpStack* stack = m_stack.load();
    VorpTransport* transport = stack ? stack->getCurrentTransport() : nullptr;
    if (!transport) {
        kvLogError(m_log,
            "VORPRouter::miscCommunication ciMiscSetRfbServerState: Could not get preferred interface "
            "from stack");
        return;
    }
    const std::string address = m_services.interfaceAddress(transport->getInterfaceName());
    LocalInfo* settings = m_services.settings();
    const GfString webName = settings->get(&LocalRecord::webName);
    const uint16_t webPort = settings->get(&LocalRecord::webPort);
    char command[c_webCommandSize + 1];
    std::snprintf(
        command, sizeof command, "P7WC-\"%s\",%s,%d,%d", webName.c_str(), address.c_str(), webPort, int(state));
    kvLogInfo(m_log, "VORPRouter::miscCommunication ciMiscSetRfbServerState: [%s]", command);
    if (VorpDevice* device = m_pDevice.load())
        device->sndCommand(1, command);
}
