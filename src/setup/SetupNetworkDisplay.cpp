// The network page's fields: the interfaces, the DNS record and the text,
// enable and show commands they are drawn with.
#include "setup/SetupNetwork.h"

#include "base/Logger.h"
#include "kv/net/kvMacAddress.h"
#include "phal/NetworkInterface.h"
#include "phal/PHAL.h"
#include "settings/LocalInfo.h"
#include "setup/MeshInterface.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

Logger* log()
{
    return Logger::Instance();
}

constexpr const char* c_addressModeName[] = { "None", "DHCP", "Static" };

bool macText(const char* name, GfString& out)
{
    unsigned char mac[6];
    if (kvMacAddressGet(mac, name) != 0)
        return false;
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    out = text;
    return true;
}

} // namespace

void SetupNetwork::command(const GfString& text)
{
    m_host.command(text);
}

void SetupNetwork::disableControl(uint32_t address)
{
    command(makeEnableCommand(address, false));
}

void SetupNetwork::enableControl(uint32_t address)
{
    command(makeEnableCommand(address, true));
}

void SetupNetwork::setControlText(uint32_t address, const GfString& text)
{
    command(makeTextCommand(address, 0) + setupCommandText(text));
}

void SetupNetwork::updateScreen(int channel)
{
    PHAL* phal = platform();
    if (phal) {
        // The list is fixed once the platform is up; its records are ours.
        std::vector<NetworkInterface*> interfaces;
        for (const auto& interface : phal->getNetworkInterfaces())
            interfaces.push_back(interface.get());
        for (NetworkInterface* interface : interfaces) {
            if (channel == 0)
                readInterfaceInfo(*interface);
            if (!interface->isPresent())
                continue;
            const char* name = interface->getName();
            if (phal->supportsWireless() && std::strcmp(name, phal->getWirelessInterfaceName()) == 0) {
                m_wirelessInterface = interface;
                updateWirelessConnection(channel, *interface);
            } else if (std::strcmp(name, wiredName()) == 0)
                updateWiredConnection(channel, *interface);
            else if (std::strcmp(name, usbName()) == 0)
                updatePrimaryConnection(channel, *interface);
        }
    }
    if (m_meshInterface)
        m_meshInterface->update(channel);
    updateDnsFields();
    updateMasterConnection(0);
    // Each survey's key only where there is something to survey: Wi-Fi, or
    // the mesh radio.
    if (channel == 0) {
        command(makeShowCommand(739, phal && phal->supportsWireless()));
        command(makeShowCommand(c_meshSurveyKey, m_meshInterface != nullptr));
    }
}

void SetupNetwork::updateWiredConnection(int channel, NetworkInterface& interface)
{
    Lock lock(m_mutex);
    const IpConfig& config = interface.getIpConfig();
    const bool all = channel == 0 || channel == 43;
    const bool locked = config.dhcp == 1;
    auto field = [&](uint32_t address, int own, const char* text, bool lockable) {
        if (!all && channel != own)
            return;
        setControlText(address, text);
        if (lockable)
            command(makeEnableCommand(address, !locked));
    };

    GfString mac;
    if (macText(interface.getName(), mac))
        setControlText(120, mac);
    else
        log()->Log(LogCat::Network, LogLevel::Warn, "Error retrieving MAC information for %s: %s", interface.getName(),
            std::strerror(errno));

    if (all) {
        PHAL* phal = platform();
        const bool dhcpOffered = !phal || phal->supportDhcp(interface.getName());
        log()->Log(
            LogCat::Network, LogLevel::Diag, "updateWiredConnection ipass %d, iface %s", channel, interface.getName());
        if (!dhcpOffered)
            disableControl(113);
        setControlText(113, c_addressModeName[dhcpOffered && config.dhcp == 1 ? 1 : 2]);
    }
    field(114, 44, config.ipAddress, true);
    field(116, 46, config.netmask, true);
    field(115, 45, config.gateway, true);
    if (channel == 0 || channel == 47) {
        command(makeEnableCommand(117, m_localInfo->get(&LocalRecord::deviceNameSync) == 0));
        setControlText(117, config.hostname);
    }
    field(118, 48, m_dnsConfig.count > 0 ? m_dnsConfig.dns1 : "", true);
    field(119, 49, m_dnsConfig.count > 1 ? m_dnsConfig.dns2 : "", true);
    field(110, 40, m_dnsConfig.domain, true);
}

int SetupNetwork::updatePrimaryConnection(int channel, NetworkInterface& interface)
{
    Lock lock(m_mutex);
    GfString mac;
    if (!macText(interface.getName(), mac)) {
        log()->Log(LogCat::Network, LogLevel::Warn, "Error retrieving MAC information for %s: %s", interface.getName(),
            std::strerror(errno));
        return 0;
    }
    const IpConfig& config = interface.getIpConfig();
    setControlText(1046, mac);
    setControlText(1045, c_defaultSubnet);
    if (channel == 0 || channel == 1043)
        setControlText(1043, config.dhcp == 1 ? "DHCP" : "Static");
    if (channel == 0 || channel == 1043 || channel == 1044) {
        setControlText(1044, config.ipAddress);
        command(makeEnableCommand(1044, config.dhcp != 1));
    }
    if (channel == 0 || channel == 1047) {
        const char* dot = std::strrchr(config.ipAddress, '.');
        if (!dot || dot[1] == '\0') {
            log()->Log(LogCat::Debug, LogLevel::Diag,
                "SetupNetwork::updatePrimaryConnection - Error in parsing USB IP byte. Default to 2");
            setControlText(1047, "2");
        } else {
            setControlText(1047, dot + 1);
        }
    }
    return 1;
}

void SetupNetwork::updateDnsFields()
{
    Lock lock(m_mutex);
    setControlText(218, m_dnsConfig.count > 0 ? m_dnsConfig.dns1 : "");
    if (m_dnsConfig.count > 1)
        setControlText(219, m_dnsConfig.dns2);
    setControlText(210, m_dnsConfig.domain);
}
