// The wired and USB pages' fields and the DNS fields.
#include "setup/WiredNetworkSetup.h"

#include "base/Logger.h"
#include "kv/net/kvMacAddress.h"
#include "phal/NetworkInterface.h"
#include "phal/PHAL.h"
#include "settings/LocalInfo.h"
#include "setup/NetworkPageContext.h"
#include "setup/SetupCommands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

void WiredNetworkSetup::updateWiredConnection(int channel, NetworkInterface& interface)
{
    NetworkPageContext::Lock lock(m_page.mutex());
    const IpConfig& config = interface.getIpConfig();
    const bool all = channel == 0 || channel == 43;
    const bool locked = config.dhcp == 1;
    auto field = [&](uint32_t address, int own, const char* text, bool lockable) {
        if (!all && channel != own)
            return;
        m_page.setControlText(address, text);
        if (lockable)
            m_page.command(makeEnableCommand(address, !locked));
    };

    GfString mac;
    if (macText(interface.getName(), mac))
        m_page.setControlText(120, mac);
    else
        log()->Log(LogCat::Network, LogLevel::Warn, "Error retrieving MAC information for %s: %s", interface.getName(),
            std::strerror(errno));

    if (all) {
        PHAL* phal = m_page.platform();
        const bool dhcpOffered = !phal || phal->supportDhcp(interface.getName());
        log()->Log(
            LogCat::Network, LogLevel::Diag, "updateWiredConnection ipass %d, iface %s", channel, interface.getName());
        if (!dhcpOffered)
            m_page.disableControl(113);
        m_page.setControlText(113, c_addressModeName[dhcpOffered && config.dhcp == 1 ? 1 : 2]);
    }
    field(114, 44, config.ipAddress, true);
    field(116, 46, config.netmask, true);
    field(115, 45, config.gateway, true);
    if (channel == 0 || channel == 47) {
        m_page.command(makeEnableCommand(117, m_page.localInfo().get(&LocalRecord::deviceNameSync) == 0));
        m_page.setControlText(117, config.hostname);
    }
    field(118, 48, m_dnsConfig.count > 0 ? m_dnsConfig.dns1 : "", true);
    field(119, 49, m_dnsConfig.count > 1 ? m_dnsConfig.dns2 : "", true);
    field(110, 40, m_dnsConfig.domain, true);
}

int WiredNetworkSetup::updatePrimaryConnection(int channel, NetworkInterface& interface)
{
    NetworkPageContext::Lock lock(m_page.mutex());
    GfString mac;
    if (!macText(interface.getName(), mac)) {
        log()->Log(LogCat::Network, LogLevel::Warn, "Error retrieving MAC information for %s: %s", interface.getName(),
            std::strerror(errno));
        return 0;
    }
    const IpConfig& config = interface.getIpConfig();
    m_page.setControlText(1046, mac);
    m_page.setControlText(1045, c_defaultSubnet);
    if (channel == 0 || channel == 1043)
        m_page.setControlText(1043, config.dhcp == 1 ? "DHCP" : "Static");
    if (channel == 0 || channel == 1043 || channel == 1044) {
        m_page.setControlText(1044, config.ipAddress);
        m_page.command(makeEnableCommand(1044, config.dhcp != 1));
    }
    if (channel == 0 || channel == 1047) {
        const char* dot = std::strrchr(config.ipAddress, '.');
        if (!dot || dot[1] == '\0') {
            log()->Log(LogCat::Debug, LogLevel::Diag,
                "SetupNetwork::updatePrimaryConnection - Error in parsing USB IP byte. Default to 2");
            m_page.setControlText(1047, "2");
        } else {
            m_page.setControlText(1047, dot + 1);
        }
    }
    return 1;
}

void WiredNetworkSetup::updateDnsFields()
{
    NetworkPageContext::Lock lock(m_page.mutex());
    m_page.setControlText(218, m_dnsConfig.count > 0 ? m_dnsConfig.dns1 : "");
    if (m_dnsConfig.count > 1)
        m_page.setControlText(219, m_dnsConfig.dns2);
    m_page.setControlText(210, m_dnsConfig.domain);
}
