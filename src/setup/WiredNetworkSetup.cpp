#include "setup/WiredNetworkSetup.h"

#include "base/Logger.h"
#include "kv/net/kvIpConfig.h"
#include "kv/net/kvIpConfigFile.h"
#include "kv/net/kvMacAddress.h"
#include "phal/NetworkInterface.h"
#include "phal/PHAL.h"
#include "settings/LocalInfo.h"
#include "setup/NetworkPageContext.h"
#include "setup/SetupMasterLink.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

Logger* log()
{
    return Logger::Instance();
}

void copyText(char* out, size_t size, const char* text)
{
    std::snprintf(out, size, "%s", text ? text : "");
}

GfString macText(const unsigned char mac[6])
{
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

} // namespace

WiredNetworkSetup::WiredNetworkSetup(NetworkPageContext& page)
    : m_page(page)
{
}

DnsConfig WiredNetworkSetup::dnsConfig()
{
    NetworkPageContext::Lock lock(m_page.mutex());
    return m_dnsConfig;
}

void WiredNetworkSetup::markDirty(NetworkInterface& interface)
{
    NetworkPageContext::Lock lock(m_page.mutex());
    if (!isDirty(interface))
        m_dirtyInterfaces.emplace_back(interface.getName());
    m_interfacesDirty = true;
}

bool WiredNetworkSetup::isDirty(NetworkInterface& interface)
{
    NetworkPageContext::Lock lock(m_page.mutex());
    return std::find(m_dirtyInterfaces.begin(), m_dirtyInterfaces.end(), interface.getName())
        != m_dirtyInterfaces.end();
}

bool WiredNetworkSetup::takeDirty(NetworkInterface& interface)
{
    NetworkPageContext::Lock lock(m_page.mutex());
    auto at = std::find(m_dirtyInterfaces.begin(), m_dirtyInterfaces.end(), interface.getName());
    if (at == m_dirtyInterfaces.end())
        return false;
    m_dirtyInterfaces.erase(at);
    return true;
}

GfString WiredNetworkSetup::stripIp(const char* text)
{
    if (!text)
        return GfString();
    int a, b, c, d;
    char rest;
    // Only four numbers and nothing after them are rewritten; anything else
    // is left for the setters' check to refuse.
    if (std::sscanf(text, "%d.%d.%d.%d%c", &a, &b, &c, &d, &rest) == 4) {
        char out[c_textSize];
        std::snprintf(out, sizeof out, "%d.%d.%d.%d", a, b, c, d);
        log()->Log(LogCat::Network, LogLevel::Diag, "SetupNetwork::stripIp: Convert it %d.%d.%d.%d final[%s]", a, b, c,
            d, out);
        return out;
    }
    GfString out(text);
    if (out.size() >= c_textSize)
        out.resize(c_textSize - 1);
    return out;
}

GfString WiredNetworkSetup::canonicalIp(const char* text)
{
    if (!text)
        return GfString();
    const GfString stripped = stripIp(text);
    in_addr address {};
    // inet_pton takes exactly four decimal numbers of 0 to 255.
    if (inet_pton(AF_INET, stripped.c_str(), &address) != 1)
        return GfString();
    char out[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &address, out, sizeof out) ? GfString(out) : GfString();
}

bool WiredNetworkSetup::isHostName(const char* text)
{
    if (!text || !*text)
        return false;
    const size_t length = std::strlen(text);
    if (length > 253)
        return false;
    size_t label = 0;
    char previous = '.';
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '.') {
            if (label == 0 || previous == '-')
                return false;
            label = 0;
        } else if (std::isalnum(c) && c < 0x80) {
            ++label;
        } else if (c == '-') {
            if (label == 0)
                return false;
            ++label;
        } else {
            return false;
        }
        if (label > 63)
            return false;
        previous = static_cast<char>(c);
    }
    if (previous == '-' || previous == '.')
        return false;
    // A last label of digits only is a mistyped address, not a name.
    const char* top = std::strrchr(text, '.');
    top = top ? top + 1 : text;
    return std::strspn(top, "0123456789") != std::strlen(top);
}

bool WiredNetworkSetup::checkedAddress(const char* text, const char* setter, GfString& out)
{
    const GfString stripped = stripIp(text);
    if (stripped.empty()) {
        out.clear();
        return true;
    }
    out = canonicalIp(stripped.c_str());
    if (out.empty()) {
        log()->Log(LogCat::Network, LogLevel::Warn, "SetupNetwork::%s inet_aton returned ERROR!!! ipAddr[%s]", setter,
            stripped.c_str());
        return false;
    }
    return true;
}

void WiredNetworkSetup::setDeviceDhcp(NetworkInterface* interface, int mode)
{
    if (!interface)
        return;
    NetworkPageContext::Lock lock(m_page.mutex());
    interface->getIpConfig().dhcp = mode == 1 ? 1 : 0;
    markDirty(*interface);
}

void WiredNetworkSetup::setDeviceDomain(const char* text)
{
    // The domain goes into the resolver file: a name, or nothing.
    if (text && *text && !isHostName(text)) {
        log()->Log(LogCat::Network, LogLevel::Warn, "SetupNetwork::setDeviceDomain refused domain [%s]", text);
        return;
    }
    PHAL* phal = m_page.platform();
    NetworkPageContext::Lock lock(m_page.mutex());
    if (phal) {
        for (const auto& interface : phal->getNetworkInterfaces()) {
            if (!interface->isPresent())
                continue;
            copyText(m_dnsConfig.domain, sizeof m_dnsConfig.domain, text);
            markDirty(*interface);
        }
    }
    m_interfacesDirty = true;
}

void WiredNetworkSetup::setDeviceHostName(const char* text)
{
    GfString name = (!text || !*text || std::strcmp(text, "(none)") == 0) ? GfString("localhost") : GfString(text);
    // The master's name is cleaned as a typed one is.
    if (!isHostName(name.c_str()))
        name = LocalInfo::sanitizeHostName(name);
    if (name.size() >= c_textSize)
        name.resize(c_textSize - 1);
    if (!isHostName(name.c_str())) {
        log()->Log(LogCat::Network, LogLevel::Warn, "SetupNetwork::setDeviceHostName refused host name");
        return;
    }
    PHAL* phal = m_page.platform();
    NetworkPageContext::Lock lock(m_page.mutex());
    if (phal) {
        for (const auto& interface : phal->getNetworkInterfaces()) {
            if (!interface->isPresent())
                continue;
            copyText(interface->getIpConfig().hostname, c_textSize, name.c_str());
            markDirty(*interface);
        }
    }
    m_interfacesDirty = true;
}

void WiredNetworkSetup::setDeviceIp(const char* ip, const char* interfaceName, bool applyDefaults)
{
    NetworkInterface* interface = m_page.getInterfaceByName(interfaceName);
    if (!interface) {
        log()->Print("setDeviceIp Interface not present");
        return;
    }
    NetworkPageContext::Lock lock(m_page.mutex());
    IpConfig& config = interface->getIpConfig();
    GfString result;
    if (ip) {
        const GfString stripped = stripIp(ip);
        if (!stripped.empty()) {
            result = canonicalIp(stripped.c_str());
            if (result.empty())
                return;
            if (applyDefaults) {
                PHAL* phal = m_page.platform();
                const bool wireless = phal && std::strcmp(interface->getName(), phal->getWirelessInterfaceName()) == 0;
                if (config.netmask[0] == '\0') {
                    copyText(config.netmask, c_textSize, c_defaultSubnet);
                    m_page.updateScreen(wireless ? 256 : 46);
                }
                if (config.gateway[0] == '\0') {
                    int a, b, c;
                    if (std::sscanf(result.c_str(), "%d.%d.%d", &a, &b, &c) == 3)
                        std::snprintf(config.gateway, c_textSize, "%d.%d.%d.1", a, b, c);
                    m_page.updateScreen(wireless ? 255 : 45);
                }
            }
        }
    }
    copyText(config.ipAddress, c_textSize, result.c_str());
    markDirty(*interface);
}

void WiredNetworkSetup::storeInterfaceAddress(
    const char* text, const char* interfaceName, char (IpConfig::*field)[128], const char* setter, const char* missing)
{
    NetworkInterface* interface = m_page.getInterfaceByName(interfaceName);
    if (!interface || !interface->isPresent()) {
        log()->Print(missing, interfaceName ? interfaceName : "");
        return;
    }
    GfString value;
    if (!checkedAddress(text, setter, value))
        return;
    NetworkPageContext::Lock lock(m_page.mutex());
    copyText(interface->getIpConfig().*field, c_textSize, value.c_str());
    markDirty(*interface);
}

void WiredNetworkSetup::setDeviceSubnet(const char* text, const char* interfaceName)
{
    storeInterfaceAddress(text, interfaceName, &IpConfig::netmask, "setDeviceSubnet", "Interface %s not present");
}

void WiredNetworkSetup::setDeviceGateway(const char* text, const char* interfaceName)
{
    storeInterfaceAddress(
        text, interfaceName, &IpConfig::gateway, "setDeviceGateway", "setDeviceGateway Interface %s not present");
}

void WiredNetworkSetup::setDeviceDns1(const char* text)
{
    GfString value;
    if (!checkedAddress(text, "setDeviceDns1", value))
        return;
    NetworkPageContext::Lock lock(m_page.mutex());
    copyText(m_dnsConfig.dns1, sizeof m_dnsConfig.dns1, value.c_str());
    m_interfacesDirty = true;
}

void WiredNetworkSetup::setDeviceDns2(const char* text)
{
    GfString value;
    if (!checkedAddress(text, "setDeviceDns2", value))
        return;
    NetworkPageContext::Lock lock(m_page.mutex());
    copyText(m_dnsConfig.dns2, sizeof m_dnsConfig.dns2, value.c_str());
    m_interfacesDirty = true;
}

void WiredNetworkSetup::restartInterface(NetworkInterface& interface, bool markTransport)
{
    IpConfig config = interface.getIpConfig();
    if (kvIpConfigSet(&config, interface.getName(), interface.getFiles()) != 0)
        log()->Log(LogCat::Network, LogLevel::Warn, "Error setting IP information for %s: %s", interface.getName(),
            std::strerror(errno));
    else
        log()->Log(LogCat::Network, LogLevel::Diag, "Updated IP information for %s", interface.getName());
    if (interface.isPresent() || !markTransport) {
        log()->Log(LogCat::Network, LogLevel::Diag, "Restarting interface for %s", interface.getName());
        kvIfRestart(interface.getName());
        if (markTransport)
            m_page.markTransports(SetupMasterLink::c_wiredTransport);
    }
    ::sync();
}

void WiredNetworkSetup::applyInterface(const char* name, const char* step, bool wired)
{
    NetworkInterface* interface = m_page.getInterfaceByName(name);
    if (!interface)
        return;
    NetworkPageContext::Lock lock(m_page.mutex());
    if (!takeDirty(*interface)) {
        log()->Print(
            "%s: Interface %s: dirty(%d), present(%d)", step, interface->getName(), 0, interface->isPresent() ? 1 : 0);
        return;
    }
    if (wired) {
        m_page.disconnectRegisteredAgent();
        log()->Print("wired Gateway is %s", interface->getIpConfig().gateway);
    }
    restartInterface(*interface, wired);
}

void WiredNetworkSetup::writeDnsConfig()
{
    NetworkPageContext::Lock lock(m_page.mutex());
    m_dnsConfig.count = 2;
    if (kvDnsConfigSet(&m_dnsConfig) == 0)
        log()->Log(LogCat::Network, LogLevel::Diag, "Successfully updated DNS information");
    else
        log()->Log(LogCat::Network, LogLevel::Warn, "Failed to set DNS information: %s", std::strerror(errno));
}

void WiredNetworkSetup::updateWiredEthSettings()
{
    applyInterface(m_page.wiredName(), "updateWiredEthSettings", true);
}

void WiredNetworkSetup::updateUsbEthSettings()
{
    applyInterface(m_page.usbName(), "updateUsbEthSettings", false);
}

bool WiredNetworkSetup::readInterfaceInfo(NetworkInterface& interface)
{
    NetworkPageContext::Lock lock(m_page.mutex());
    // The resolver file is read whatever the interface does, and only while
    // nothing typed waits: an apply writes this record back whole, so an
    // empty or stale one would wipe the file.
    bool dnsRead = true;
    if (!m_interfacesDirty) {
        DnsConfig read {};
        dnsRead = kvDnsConfigGet(&read) == 0;
        if (dnsRead)
            m_dnsConfig = read;
    }
    unsigned char mac[6];
    if (kvMacAddressGet(mac, interface.getName()) != 0) {
        log()->Log(LogCat::Network, LogLevel::Warn, "Error retrieving MAC information for %s: %s", interface.getName(),
            std::strerror(errno));
        interface.setPresent(false);
        return false;
    }
    interface.setPresent(true);
    // Pending changes stay as typed until they are applied.
    if (!isDirty(interface)) {
        IpConfig& config = interface.getIpConfig();
        if (kvIpConfigGet(&config, interface.getName(), interface.getFiles()) != 0)
            log()->Log(LogCat::Network, LogLevel::Diag, "No IP information found for %s.", interface.getName());
        else
            log()->Log(LogCat::Network, LogLevel::Diag, "Retrieved IP information for %s, ipAddr[%s]",
                interface.getName(), config.ipAddress);
    }
    if (!dnsRead) {
        log()->Log(LogCat::Network, LogLevel::Warn, "Error retrieving DNS information: %s", std::strerror(errno));
        return false;
    }
    log()->Log(LogCat::Network, LogLevel::Diag,
        "Retrieved DNS information for interface %s: m_pDomainName[%s], m_iDnsCount[%d], m_pDns1[%s], m_pDns2[%s], "
        "m_pDns3[%s]",
        interface.getName(), m_dnsConfig.domain, m_dnsConfig.count, m_dnsConfig.dns1, m_dnsConfig.dns2,
        m_dnsConfig.dns3);
    return true;
}

void WiredNetworkSetup::dhcpAudit()
{
    PHAL* phal = m_page.platform();
    if (!phal)
        return;
    bool changed = false;
    {
        NetworkPageContext::Lock lock(m_page.mutex());
        for (const auto& interface : phal->getNetworkInterfaces()) {
            if (!interface->isPresent())
                continue;
            IpConfig& config = interface->getIpConfig();
            if (config.dhcp == 1) {
                IpConfig live = config;
                if (kvIpConfigGet(&live, interface->getName(), interface->getFiles()) != 0) {
                    log()->Log(LogCat::Network, LogLevel::Diag,
                        "SetupNetwork::dhcpAudit: No IP information found for %s.", interface->getName());
                    live.ipAddress[0] = live.netmask[0] = live.gateway[0] = '\0';
                }
                live.dhcp = 1;
                if (std::strcmp(live.ipAddress, config.ipAddress) != 0 || std::strcmp(live.netmask, config.netmask) != 0
                    || std::strcmp(live.gateway, config.gateway) != 0
                    || std::strcmp(live.hostname, config.hostname) != 0) {
                    config = live;
                    changed = true;
                }
            } else if (kvIpConfigFileRead(&config, interface->getName(), interface->getFiles()) != 0) {
                log()->Log(LogCat::Network, LogLevel::Diag, "SetupNetwork::dhcpAudit: No IP information found for %s.",
                    interface->getName());
            }
        }
    }
    if (changed)
        m_page.updateScreen(0);
}

void WiredNetworkSetup::getMacAddressList(GfString& out)
{
    PHAL* phal = m_page.platform();
    if (!phal)
        return;
    const char* usb = m_page.usbName();
    bool first = true;
    for (const auto& interface : phal->getNetworkInterfaces()) {
        if (!interface->isPresent() || std::strcmp(interface->getName(), usb) == 0)
            continue;
        unsigned char mac[6];
        if (kvMacAddressGet(mac, interface->getName()) != 0)
            continue;
        if (!first)
            out += ",";
        first = false;
        out += std::strcmp(interface->getName(), m_page.wiredName()) == 0 ? "Wired:" : "Wireless:";
        out += macText(mac);
    }
}
