/*
 * Turns the control link's questions and actions into calls on the program's singletons and on the
 * platform object. The platform queries start from platform(), asked again on each call: while it
 * gives null they return a fallback, and an override of platform() redirects them together. The
 * same holds for strings() and channels(), through which panelCommand and portCount go. The only
 * state kept here is the console reference, used by rotateLoginLog.
 */
#include "vorp/VorpPanelServices.h"

#include "base/EventLogger.h"
#include "base/nStringVariant.h"
#include "core/App.h"
#include "core/TelnetInterface.h"
#include "event/ChannelDispatcher.h"
#include "event/CommunicationDispatcher.h"
#include "event/LevelDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "kv/WdMonitorClient.h"
#include "kv/kvClock.h"
#include "kv/kvHost.h"
#include "kv/net/kvIpConfig.h"
#include "phal/NvData.h"
#include "phal/PHAL.h"
#include "phal/PHALInfo.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstring>

namespace {

// Stays null for the whole run. The default constructor wraps it, so m_telnet is always built from
// a holder, even with no console.
const std::atomic<TelnetInterface*> g_noConsole { nullptr };

} // namespace

VorpPanelServices::VorpPanelServices(ServiceRef<TelnetInterface> telnet)
    : m_telnet(telnet)
{
}

VorpPanelServices::VorpPanelServices()
    : VorpPanelServices(ServiceRef<TelnetInterface>(g_noConsole))
{
}

ChannelDispatcher* VorpPanelServices::channels()
{
    return ChannelDispatcher::getInstance();
}

LevelDispatcher* VorpPanelServices::levels()
{
    return LevelDispatcher::getInstance();
}

StringCommandDispatcher* VorpPanelServices::strings()
{
    return StringCommandDispatcher::getInstance();
}

CommunicationDispatcher* VorpPanelServices::communication()
{
    return CommunicationDispatcher::getInstance();
}

LocalInfo* VorpPanelServices::settings()
{
    return LocalInfo::getInstance();
}

uint16_t VorpPanelServices::portCount()
{
    return channels()->getPortCount();
}

void VorpPanelServices::panelCommand(uint16_t port, const std::string& text)
{
    // The route a master's command takes: the port's command handler, which
    // is the command parser.
    nStringVariant command(1);
    command.assign(text.data(), text.size());
    // The command lives in this stack frame, so the pointer handed over is good only until
    // receiveCommand returns.
    strings()->receiveCommand(port, &command);
}

PHAL* VorpPanelServices::platform()
{
    return PHALKeeper::getInstance()->phal();
}

int VorpPanelServices::recordCount()
{
    PHAL* phal = platform();
    PHALInfo* info = phal ? phal->getPhalInfo() : nullptr;
    return info ? info->getEntryCount() : 0;
}

bool VorpPanelServices::platformRecord(int index, VorpPlatformRecord& out)
{
    PHAL* phal = platform();
    PHALInfo* info = phal ? phal->getPhalInfo() : nullptr;
    // Tested before out is touched: on false the caller's record still holds whatever it held
    // before.
    if (!info || info->getPresent(index, 0) == 0)
        return false;
    // Building a std::string from a null pointer is undefined, so a missing text becomes an empty
    // one.
    const auto text = [](const char* value) { return std::string(value ? value : ""); };
    out.objectId = uint8_t(info->getObjectId(index, 0));
    out.parentId = uint8_t(info->getParentId(index, 0));
    out.manufacturerId = uint16_t(info->getManufacturerId(index, 0));
    out.deviceId = uint16_t(info->getDeviceId(index, 0));
    out.firmwareId = uint16_t(info->getFirmwareId(index, 0));
    std::memset(out.serialNumber, 0, sizeof out.serialNumber);
    // At most 16 bytes are copied over the zeroed field. A serial of 10 characters leaves 6 zero
    // bytes behind it; one of 20 is cut to its first 16 and has no terminator, so readers must go
    // by the field's size.
    if (const char* serial = info->getSerialNumber(index, 0))
        std::memcpy(out.serialNumber, serial, std::min(std::strlen(serial), sizeof out.serialNumber));
    out.version = text(info->getVersion(index, 0));
    out.name = text(info->getDeviceName(index, 0));
    out.manufacturer = text(info->getManufacturer(index, 0));
    return true;
}

bool VorpPanelServices::setPlatformVersion(int index, const std::string& version)
{
    PHAL* phal = platform();
    PHALInfo* info = phal ? phal->getPhalInfo() : nullptr;
    return info && info->setVersion(index, 0, version.c_str());
}

int VorpPanelServices::stringSize()
{
    PHAL* phal = platform();
    return phal ? phal->getMaxStringSize() : 1024;
}

int VorpPanelServices::commandSize()
{
    PHAL* phal = platform();
    return phal ? phal->getMaxCommandSize() : 1024;
}

std::string VorpPanelServices::wiredInterfaceName()
{
    PHAL* phal = platform();
    const char* name = phal ? phal->getWiredInterfaceName() : nullptr;
    // The wired name is never empty for want of a platform, unlike the wireless and mesh ones,
    // where empty means there is none.
    return name ? name : "eth0";
}

bool VorpPanelServices::supportsWireless()
{
    PHAL* phal = platform();
    return phal && phal->supportsWireless();
}

std::string VorpPanelServices::wirelessInterfaceName()
{
    PHAL* phal = platform();
    const char* name = phal ? phal->getWirelessInterfaceName() : nullptr;
    return name ? name : "";
}

std::string VorpPanelServices::meshRadioDevice()
{
    PHAL* phal = platform();
    // The device is asked for only when the platform reports the radio, so a device name alone
    // does not count as one.
    const char* device = phal && phal->supportsZigbee() ? phal->getZigbeeDevice() : nullptr;
    return device ? device : "";
}

int VorpPanelServices::dockState()
{
    PHAL* phal = platform();
    // A docking station that reports no state of its own is taken as docked.
    return phal && phal->getDockingStation() ? 1 : c_noDockingStation;
}

SleepManager* VorpPanelServices::sleepManager()
{
    PHAL* phal = platform();
    return phal ? phal->getSleepManager() : nullptr;
}

std::string VorpPanelServices::interfaceAddress(const std::string& interfaceName)
{
    in_addr address {};
    char text[INET_ADDRSTRLEN] = {};
    // GetIPAddr reports success with 0. The buffer takes the longest dotted address, 15
    // characters, and its terminator.
    if (interfaceName.empty() || GetIPAddr(&address, text, interfaceName.c_str()) != 0)
        return {};
    return text;
}

uint32_t VorpPanelServices::resolveHost(const std::string& name)
{
    return name.empty() ? 0 : kvHostResolve(name.c_str());
}

int VorpPanelServices::setClock(std::tm& time)
{
    return kvClockSet(&time);
}

void VorpPanelServices::reboot()
{
    App::getInstance()->rebootSystem(1);
}

std::unique_ptr<WdMonitorClient> VorpPanelServices::createWatchdog(const char* name, int periodSeconds)
{
    return std::make_unique<WdMonitorClient>(name, periodSeconds);
}

int VorpPanelServices::storeSerialNumber(const char* text)
{
    PHAL* phal = platform();
    NvData* nv = phal ? phal->getNvData() : nullptr;
    // Without a platform or its store the result is -1, which callers can tell from the 0 or more
    // of a stored number.
    return nv ? nv->setNv("serial_no", text) : -1;
}

void VorpPanelServices::postEvent(Event* event)
{
    App::getInstance()->postEvent(event);
}

void VorpPanelServices::eventLog(uint32_t id, const char* text)
{
    // The text goes in as an argument and not as the format, so a percent sign in it is logged as
    // it stands.
    EventLogger::instance()->log(id, "%s", text ? text : "");
}

void VorpPanelServices::rotateLoginLog()
{
    // Fetched once, so that the pointer tested is also the pointer used.
    if (TelnetInterface* telnet = m_telnet.get())
        telnet->rotateLoginLog();
}
