// The wireless interface of the network page: its record (what the
// interface file holds), the apply that writes the file and the interface's
// addressing and restarts it, its page fields and their entries.
#include "setup/WirelessNetworkSetup.h"

#include "base/Logger.h"
#include "kv/net/QELWirelessNetworkFiles.h"
#include "kv/net/kvIpConfig.h"
#include "kv/net/kvMacAddress.h"
#include "phal/NetworkInterface.h"
#include "phal/PHAL.h"
#include "settings/LocalInfo.h"
#include "setup/ChannelTable.h"
#include "setup/NetworkPageContext.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/SetupMasterLink.h"
#include "setup/SiteSurvey.h"
#include "setup/WiredNetworkSetup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

Logger* log()
{
    return Logger::Instance();
}

// The channels of the wireless interface page and its WEP keys.
constexpr uint16_t c_wirelessDhcpToggle = 253;
constexpr uint16_t c_wirelessIpEntry = 254;
constexpr uint16_t c_wirelessGatewayEntry = 255;
constexpr uint16_t c_wirelessSubnetEntry = 256;
constexpr uint16_t c_roamingCycle = 661;
constexpr uint16_t c_wepTransmitKeyCycle = 673;
constexpr uint16_t c_wepAuthenticationToggle = 679;

constexpr const char* c_roamingName[] = { "Disabled", "Enabled for 802.11b/g (1,6,11)", "Enabled for 802.11a" };

void copyText(char* out, size_t size, const char* text)
{
    std::snprintf(out, size, "%s", text ? text : "");
}

} // namespace

WirelessNetworkSetup::WirelessNetworkSetup(
    NetworkPageContext& page, WiredNetworkSetup& addressing, std::unique_ptr<WirelessSecurity> security)
    : m_page(page)
    , m_addressing(addressing)
    , m_security(std::move(security))
{
    if (m_security) {
        m_security->loadSettings();
        buildWirelessConfig();
    }
}

WirelessNetworkSetup::~WirelessNetworkSetup() = default;

bool WirelessNetworkSetup::checkChannelInput(uint16_t channel, bool press)
{
    return checkSecurityInput(channel, press) || checkSiteSurveyInput(channel, press)
        || checkWirelessInput(channel, press);
}

void WirelessNetworkSetup::periodicCheck()
{
    NetworkPageContext::Lock lock(m_page.mutex());
    if (m_security)
        m_security->pacRenewTick();
}

bool WirelessNetworkSetup::getWifiInformation(GfString& out)
{
    PHAL* phal = m_page.platform();
    if (!phal || !phal->supportsWireless())
        return false;
    NetworkInterface* interface = m_page.getInterfaceByName(phal->getWirelessInterfaceName());
    if (!interface)
        return false;
    // A resolver file that cannot be read does not make the interface absent.
    m_addressing.readInterfaceInfo(*interface);
    if (!interface->isPresent())
        return false;
    NetworkPageContext::Lock lock(m_page.mutex());
    const IpConfig& config = interface->getIpConfig();
    const char* fields[] = { config.ipAddress, config.netmask, config.gateway, m_wirelessConfig.essid };
    for (const char* field : fields) {
        out += field;
        out += ",";
    }
    return true;
}

std::string WirelessNetworkSetup::formatWepKey(const std::string& text)
{
    if (text.empty() || text.find(':') != std::string::npos)
        return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i >= 2 && i % 2 == 0)
            out += ':';
        out += text[i];
    }
    return out;
}

void WirelessNetworkSetup::setWepSharedAuth(bool shared)
{
    NetworkPageContext::Lock lock(m_page.mutex());
    m_wirelessConfig.authRestricted = shared ? 1 : 0;
    m_wirelessDirty = true;
}

void WirelessNetworkSetup::setWepEnabled(bool enabled)
{
    NetworkPageContext::Lock lock(m_page.mutex());
    m_wirelessConfig.wepEnabled = enabled ? 1 : 0;
    m_wirelessDirty = true;
}

void WirelessNetworkSetup::setWepKeyIndex(int index)
{
    if (index < 0 || index > 3)
        return;
    NetworkPageContext::Lock lock(m_page.mutex());
    m_wirelessConfig.defaultKey = index;
}

void WirelessNetworkSetup::buildWirelessConfig()
{
    if (!m_security)
        return;
    WirelessSecurity& security = *m_security;
    NetworkPageContext::Lock lock(m_page.mutex());
    copyText(m_wirelessConfig.essid, sizeof m_wirelessConfig.essid, security.getSsid().c_str());
    m_wirelessConfig.wepEnabled = security.getMode() == WirelessSecurity::StaticWep ? 1 : 0;
    m_wirelessConfig.authRestricted = security.getAuthAlg() != 0 ? 1 : 0;
    m_wirelessConfig.defaultKey = security.getWepKeyIndex();
    for (int i = 0; i < 4; ++i)
        copyText(m_wirelessConfig.wepKeys[i], sizeof m_wirelessConfig.wepKeys[i],
            formatWepKey(security.getWepKey(i).c_str()).c_str());
}

WirelessNetworkSetup::WirelessConfig WirelessNetworkSetup::wirelessConfig()
{
    NetworkPageContext::Lock lock(m_page.mutex());
    return m_wirelessConfig;
}

WirelessNetworkSetup::WirelessConfig WirelessNetworkSetup::appliedWirelessConfig()
{
    NetworkPageContext::Lock lock(m_page.mutex());
    return m_appliedWirelessConfig;
}

bool WirelessNetworkSetup::isWirelessDhcp()
{
    NetworkPageContext::Lock lock(m_page.mutex());
    return m_wirelessInterface && m_wirelessInterface->getIpConfig().dhcp == 1;
}

void WirelessNetworkSetup::showWirelessWriteError()
{
    m_page.command(makeShowCommand(240, true));
    m_page.setup().showWarningMessage(5, 0, true, "__protected");
}

void WirelessNetworkSetup::updateWirelessEthSettings()
{
    PHAL* phal = m_page.platform();
    NetworkInterface* interface = phal ? m_page.getInterfaceByName(phal->getWirelessInterfaceName()) : nullptr;
    if (!interface)
        return;
    NetworkPageContext::Lock lock(m_page.mutex());
    bool changed = false;
    if (interface->isPresent() && m_addressing.takeDirty(*interface)) {
        m_page.disconnectRegisteredAgent();
        IpConfig config = interface->getIpConfig();
        if (kvIpConfigSet(&config, interface->getName(), interface->getFiles()) != 0) {
            log()->Log(LogCat::Network, LogLevel::Warn, "%s Error setting IP information for %s",
                "updateWirelessEthSettings", interface->getName());
        } else {
            log()->Log(LogCat::Network, LogLevel::Diag, "%s Updated IP information for %s", "updateWirelessEthSettings",
                interface->getName());
            changed = true;
        }
    }
    if (m_wirelessDirty) {
        m_appliedWirelessConfig = m_wirelessConfig;
        const QELWirelessNetworkFiles files(interface->getName());
        if (m_security)
            m_wirelessConfig.securityMode = m_security->getMode();
        if (kvSetWirelessOpts(&m_wirelessConfig, interface->getName(), &files) == 0) {
            if (m_wifiWriteError) {
                for (uint16_t channel : { 403, 402, 400 })
                    m_page.host().setChannel(channel, 0);
                m_wifiWriteError = false;
            }
            log()->Log(LogCat::Network, LogLevel::Diag, "Updated WiFi information for %s", interface->getName());
            kvNetworkFileBackup(&files);
            changed = true;
        } else {
            log()->Log(LogCat::Network, LogLevel::Warn, "Error setting WiFi information for %s", interface->getName());
            m_wifiWriteError = true;
            showWirelessWriteError();
        }
        ::sync();
    }
    if (changed) {
        kvIfRestart(interface->getName());
        m_restartInterfaceCounter = -1;
        m_downInterfaceCounter = -1;
        m_page.markTransports(SetupMasterLink::c_wirelessTransport);
    }
}

int WirelessNetworkSetup::updateWirelessConnection(int channel, NetworkInterface& interface)
{
    m_wirelessInterface = &interface;
    unsigned char mac[6];
    if (kvMacAddressGet(mac, interface.getName()) != 0) {
        log()->Log(LogCat::Network, LogLevel::Warn, "%s: Error retrieving MAC information for %s: %s",
            "updateWirelessConnection", interface.getName(), std::strerror(errno));
        return 0;
    }
    char macText[18];
    std::snprintf(
        macText, sizeof macText, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    m_page.setControlText(220, macText);
    NetworkPageContext::Lock lock(m_page.mutex());
    const IpConfig& config = interface.getIpConfig();
    const DnsConfig dns = m_addressing.dnsConfig();
    const bool locked = config.dhcp == 1;
    // The DHCP button (253) redraws every field that DHCP locks.
    auto field = [&](uint32_t address, int own, const char* text, bool dhcpField) {
        if (channel != 0 && channel != own && !(dhcpField && channel == 253))
            return;
        m_page.setControlText(address, text);
        if (dhcpField)
            m_page.command(makeEnableCommand(address, !locked));
    };
    if (channel == 0 || channel == 253) {
        PHAL* phal = m_page.platform();
        const bool dhcpOffered = !phal || phal->supportDhcp(interface.getName());
        if (!dhcpOffered)
            m_page.disableControl(213);
        m_page.setControlText(213, dhcpOffered && locked ? "DHCP" : "Static");
    }
    field(214, 254, config.ipAddress, true);
    field(216, 256, config.netmask, true);
    field(215, 255, config.gateway, true);
    if (channel == 0 || channel == 257) {
        m_page.command(makeEnableCommand(217, m_page.localInfo().get(&LocalRecord::deviceNameSync) == 0));
        m_page.setControlText(217, config.hostname);
    }
    field(218, 258, dns.count > 0 ? dns.dns1 : "", true);
    field(219, 259, dns.count > 1 ? dns.dns2 : "", true);
    field(210, 250, dns.domain, true);
    if (channel == 0 || channel == 270)
        m_page.setControlText(270, m_wirelessConfig.essid);
    if (channel == 661) {
        const uint16_t roaming = m_page.localInfo().get(&LocalRecord::roamingSelect);
        m_page.setControlText(661, c_roamingName[roaming < 3 ? roaming : 0]);
        m_roamModeChanged = true;
    }
    const int key
        = m_wirelessConfig.defaultKey >= 0 && m_wirelessConfig.defaultKey <= 3 ? m_wirelessConfig.defaultKey : 0;
    if (channel == 0 || channel == 276 || channel == 278 || channel == 272 + key)
        m_page.setControlText(278, m_wirelessConfig.wepKeys[key]);
    return 1;
}

// The wireless interface page's channels; each acts on its press. The
// platform, the wireless interface and the keypad's name are taken once a
// press.
struct WirelessNetworkSetup::WirelessHandlers {
    struct Input {
        uint16_t channel;
        PHAL* phal;
        NetworkInterface* wireless;
        GfString extended;
    };
    using Row = ChannelRow<void (*)(WirelessNetworkSetup&, const Input&)>;
    static std::span<const Row> rows();

    // Only where the platform offers DHCP on the interface is it switched.
    static void dhcpToggle(WirelessNetworkSetup& page, const Input& in)
    {
        if (!in.wireless)
            return;
        if (in.phal->supportDhcp(in.wireless->getName()))
            page.m_addressing.setDeviceDhcp(in.wireless, in.wireless->getIpConfig().dhcp == 0 ? 1 : 0);
        page.m_page.updateScreen(c_wirelessDhcpToggle);
    }
    static void ipEntry(WirelessNetworkSetup& page, const Input& in)
    {
        page.m_page.showKeyboard(in.extended,
            in.wireless && in.wireless->isPresent() ? in.wireless->getIpConfig().ipAddress : "", "IP Address", page,
            &WirelessNetworkSetup::callbackWirelessIp);
    }
    // A gateway needs the interface it is the gateway of.
    static void gatewayEntry(WirelessNetworkSetup& page, const Input& in)
    {
        if (!in.wireless) {
            log()->Print("%s:%d Interface does not exist!", "checkChannelInput", __LINE__);
            log()->Log(LogCat::Network, LogLevel::Error, "Interface for gateway does not exist!");
            return;
        }
        page.m_page.showKeyboard(in.extended, in.wireless->getIpConfig().gateway, "Wireless Gateway", page,
            &WirelessNetworkSetup::callbackWirelessGateway);
    }
    static void subnetEntry(WirelessNetworkSetup& page, const Input& in)
    {
        page.m_page.showKeyboard(in.extended,
            in.wireless && in.wireless->isPresent() ? in.wireless->getIpConfig().netmask : "", "Subnet Mask", page,
            &WirelessNetworkSetup::callbackWirelessSubnet);
    }
    static void roamingCycle(WirelessNetworkSetup& page, const Input&)
    {
        page.m_page.localInfo().cycleRoamingSelect();
        page.m_roamModeChanged = true;
        log()->Print(">>>> roamSelect: %d", page.m_page.localInfo().get(&LocalRecord::roamingSelect));
        page.m_page.updateScreen(c_roamingCycle);
    }
    // The next of the four keys, shown, with the length its text has.
    static void wepTransmitKeyCycle(WirelessNetworkSetup& page, const Input&)
    {
        WirelessSecurity* security = page.m_security.get();
        if (!security)
            return;
        const int next = security->getWepKeyIndex() >= 3 ? 0 : security->getWepKeyIndex() + 1;
        security->setWepKeyIndex(next);
        const std::string key = security->getWepKey(next).c_str();
        page.m_page.setControlText(678, formatWepKey(key).c_str());
        security->setWepKeyLength(key.size() == 10 ? 0 : 1);
        page.setWepKeyIndex(next);
    }
    // Shared-key authentication only where the platform offers it.
    static void wepAuthenticationToggle(WirelessNetworkSetup& page, const Input& in)
    {
        WirelessSecurity* security = page.m_security.get();
        if (!security)
            return;
        if (security->getAuthAlg() == 0 && in.phal && in.phal->supportsSharedWEP()) {
            security->setAuthAlg(1);
            page.setWepSharedAuth(true);
        } else {
            if (security->getAuthAlg() == 1)
                security->setAuthAlg(0);
            page.setWepSharedAuth(false);
        }
    }
};

std::span<const WirelessNetworkSetup::WirelessHandlers::Row> WirelessNetworkSetup::WirelessHandlers::rows()
{
    using H = WirelessHandlers;
    constexpr ChannelOn press = ChannelOn::Press;
    static constexpr Row table[] = {
        channelRow(c_wirelessDhcpToggle, press, &H::dhcpToggle),
        channelRow(c_wirelessIpEntry, press, &H::ipEntry),
        channelRow(c_wirelessGatewayEntry, press, &H::gatewayEntry),
        channelRow(c_wirelessSubnetEntry, press, &H::subnetEntry),
        channelRow(c_roamingCycle, press, &H::roamingCycle),
        channelRow(c_wepTransmitKeyCycle, press, &H::wepTransmitKeyCycle),
        channelRow(c_wepAuthenticationToggle, press, &H::wepAuthenticationToggle),
    };
    return table;
}

bool WirelessNetworkSetup::checkWirelessInput(uint16_t channel, bool press)
{
    const WirelessHandlers::Row* row = findChannelRow(WirelessHandlers::rows(), channel);
    if (row == nullptr)
        return false;
    if (!row->answers(press ? 1 : 0))
        return true;
    PHAL* phal = m_page.platform();
    NetworkInterface* wireless = phal ? m_page.getInterfaceByName(phal->getWirelessInterfaceName()) : nullptr;
    row->handler(
        *this, WirelessHandlers::Input { channel, phal, wireless, m_page.setup().getExtendedKeypadPopupName() });
    return true;
}

void WirelessNetworkSetup::callbackWirelessIp(const char* text)
{
    PHAL* phal = m_page.platform();
    if (!text || !phal)
        return;
    m_addressing.setDeviceIp(text, phal->getWirelessInterfaceName(), true);
    m_page.updateScreen(254);
}

void WirelessNetworkSetup::callbackWirelessGateway(const char* text)
{
    PHAL* phal = m_page.platform();
    if (!text || !phal)
        return;
    m_addressing.setDeviceGateway(text, phal->getWirelessInterfaceName());
    m_page.updateScreen(255);
}

void WirelessNetworkSetup::callbackWirelessSubnet(const char* text)
{
    PHAL* phal = m_page.platform();
    if (!text || !phal)
        return;
    m_addressing.setDeviceSubnet(text, phal->getWirelessInterfaceName());
    m_page.updateScreen(256);
}
