// The wireless interface of the network page: its record (what the
// interface file holds), the apply that writes the file and the interface's
// addressing and restarts it, its page fields and their entries.
#include "setup/SetupNetwork.h"

#include "base/Logger.h"
#include "core/App.h"
#include "core/ISipUserAgent.h"
#include "kv/QELWirelessNetworkFiles.h"
#include "kv/kvIpConfig.h"
#include "kv/kvMacAddress.h"
#include "phal/NetworkInterface.h"
#include "phal/PHAL.h"
#include "settings/LocalInfo.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

Logger* log()
{
    return Logger::Instance();
}

constexpr const char* c_roamingName[] = { "Disabled", "Enabled for 802.11b/g (1,6,11)", "Enabled for 802.11a" };

void copyText(char* out, size_t size, const char* text)
{
    std::snprintf(out, size, "%s", text ? text : "");
}

} // namespace

std::string SetupNetwork::formatWepKey(const std::string& text)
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

void SetupNetwork::setWepSharedAuth(bool shared)
{
    Lock lock(m_mutex);
    m_wirelessConfig.authRestricted = shared ? 1 : 0;
    m_wirelessDirty = true;
}

void SetupNetwork::setWepEnabled(bool enabled)
{
    Lock lock(m_mutex);
    m_wirelessConfig.wepEnabled = enabled ? 1 : 0;
    m_wirelessDirty = true;
}

void SetupNetwork::setWepKeyIndex(int index)
{
    if (index < 0 || index > 3)
        return;
    Lock lock(m_mutex);
    m_wirelessConfig.defaultKey = index;
}

void SetupNetwork::buildWirelessConfig()
{
    if (!m_wirelessSecurity)
        return;
    WirelessSecurity& security = *m_wirelessSecurity;
    Lock lock(m_mutex);
    copyText(m_wirelessConfig.essid, sizeof m_wirelessConfig.essid, security.getSsid().c_str());
    m_wirelessConfig.wepEnabled = security.getMode() == WirelessSecurity::StaticWep ? 1 : 0;
    m_wirelessConfig.authRestricted = security.getAuthAlg() != 0 ? 1 : 0;
    m_wirelessConfig.defaultKey = security.getWepKeyIndex();
    for (int i = 0; i < 4; ++i)
        copyText(m_wirelessConfig.wepKeys[i], sizeof m_wirelessConfig.wepKeys[i],
            formatWepKey(security.getWepKey(i).c_str()).c_str());
}

SetupNetwork::WirelessConfig SetupNetwork::wirelessConfig()
{
    Lock lock(m_mutex);
    return m_wirelessConfig;
}

SetupNetwork::WirelessConfig SetupNetwork::appliedWirelessConfig()
{
    Lock lock(m_mutex);
    return m_appliedWirelessConfig;
}

bool SetupNetwork::isWirelessDhcp()
{
    Lock lock(m_mutex);
    return m_wirelessInterface && m_wirelessInterface->getIpConfig().dhcp == 1;
}

void SetupNetwork::showWirelessWriteError()
{
    command(makeShowCommand(240, true));
    m_setup.showWarningMessage(5, 0, true, "__protected");
}

void SetupNetwork::updateWirelessEthSettings()
{
    PHAL* phal = platform();
    NetworkInterface* interface = phal ? getInterfaceByName(phal->getWirelessInterfaceName()) : nullptr;
    if (!interface)
        return;
    Lock lock(m_mutex);
    bool changed = false;
    if (interface->isPresent() && takeDirty(*interface)) {
        // A registration over the old address would hang on: the user agent
        // registers again once the link is back.
        App* app = App::getInstance();
        ISipUserAgent* sip = app ? app->getSipUserAgent() : nullptr;
        if (sip && sip->GetRegistrationState() == 1) {
            log()->Log(LogCat::Network, LogLevel::Diag, "Disconnecting from SIP/GW due to network change");
            sip->Disconnect();
        }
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
        if (m_wirelessSecurity)
            m_wirelessConfig.securityMode = m_wirelessSecurity->getMode();
        if (kvSetWirelessOpts(&m_wirelessConfig, interface->getName(), &files) == 0) {
            if (m_wifiWriteError) {
                for (uint16_t channel : { 403, 402, 400 })
                    m_host.setChannel(channel, 0);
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
        m_transportRestartMask |= SetupMasterLink::c_wirelessTransport;
    }
}

int SetupNetwork::updateWirelessConnection(int channel, NetworkInterface& interface)
{
    unsigned char mac[6];
    if (kvMacAddressGet(mac, interface.getName()) != 0) {
        log()->Log(LogCat::Network, LogLevel::Warn, "%s: Error retrieving MAC information for %s: %s",
            "updateWirelessConnection", interface.getName(), std::strerror(errno));
        return 0;
    }
    char macText[18];
    std::snprintf(
        macText, sizeof macText, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    setControlText(220, macText);
    Lock lock(m_mutex);
    const IpConfig& config = interface.getIpConfig();
    const bool locked = config.dhcp == 1;
    // The DHCP button (253) redraws every field that DHCP locks.
    auto field = [&](uint32_t address, int own, const char* text, bool dhcpField) {
        if (channel != 0 && channel != own && !(dhcpField && channel == 253))
            return;
        setControlText(address, text);
        if (dhcpField)
            command(makeEnableCommand(address, !locked));
    };
    if (channel == 0 || channel == 253) {
        PHAL* phal = platform();
        const bool dhcpOffered = !phal || phal->supportDhcp(interface.getName());
        if (!dhcpOffered)
            disableControl(213);
        setControlText(213, dhcpOffered && locked ? "DHCP" : "Static");
    }
    field(214, 254, config.ipAddress, true);
    field(216, 256, config.netmask, true);
    field(215, 255, config.gateway, true);
    if (channel == 0 || channel == 257) {
        command(makeEnableCommand(217, m_localInfo->get(&LocalRecord::deviceNameSync) == 0));
        setControlText(217, config.hostname);
    }
    field(218, 258, m_dnsConfig.count > 0 ? m_dnsConfig.dns1 : "", true);
    field(219, 259, m_dnsConfig.count > 1 ? m_dnsConfig.dns2 : "", true);
    field(210, 250, m_dnsConfig.domain, true);
    if (channel == 0 || channel == 270)
        setControlText(270, m_wirelessConfig.essid);
    if (channel == 661) {
        const uint16_t roaming = m_localInfo->get(&LocalRecord::roamingSelect);
        setControlText(661, c_roamingName[roaming < 3 ? roaming : 0]);
        m_roamModeChanged = true;
    }
    const int key
        = m_wirelessConfig.defaultKey >= 0 && m_wirelessConfig.defaultKey <= 3 ? m_wirelessConfig.defaultKey : 0;
    if (channel == 0 || channel == 276 || channel == 278 || channel == 272 + key)
        setControlText(278, m_wirelessConfig.wepKeys[key]);
    return 1;
}

bool SetupNetwork::checkWirelessInput(uint16_t channel, bool press)
{
    switch (channel) {
    case 253:
    case 254:
    case 255:
    case 256:
    case 661:
    case 673:
    case 679:
        break;
    default:
        return false;
    }
    if (!press)
        return true;
    PHAL* phal = platform();
    NetworkInterface* wireless = phal ? getInterfaceByName(phal->getWirelessInterfaceName()) : nullptr;
    const GfString extended = m_setup.getExtendedKeypadPopupName();
    switch (channel) {
    case 253:
        if (wireless) {
            if (phal->supportDhcp(wireless->getName()))
                setDeviceDhcp(wireless, wireless->getIpConfig().dhcp == 0 ? 1 : 0);
            updateScreen(253);
        }
        break;
    case 254:
        showKeyboard(extended, wireless && wireless->isPresent() ? wireless->getIpConfig().ipAddress : "", "IP Address",
            &SetupNetwork::callbackWirelessIp);
        break;
    case 255:
        showKeyboard(extended, wireless ? wireless->getIpConfig().gateway : "", "Wireless Gateway",
            &SetupNetwork::callbackWirelessGateway);
        break;
    case 256:
        showKeyboard(extended, wireless && wireless->isPresent() ? wireless->getIpConfig().netmask : "", "Subnet Mask",
            &SetupNetwork::callbackWirelessSubnet);
        break;
    case 661:
        m_localInfo->cycleRoamingSelect();
        m_roamModeChanged = true;
        log()->Print(">>>> roamSelect: %d", m_localInfo->get(&LocalRecord::roamingSelect));
        updateScreen(661);
        break;
    case 673:
        if (WirelessSecurity* security = m_wirelessSecurity.get()) {
            const int next = security->getWepKeyIndex() >= 3 ? 0 : security->getWepKeyIndex() + 1;
            security->setWepKeyIndex(next);
            const std::string key = security->getWepKey(next).c_str();
            setControlText(678, formatWepKey(key).c_str());
            security->setWepKeyLength(key.size() == 10 ? 0 : 1);
            setWepKeyIndex(next);
        }
        break;
    case 679:
        if (WirelessSecurity* security = m_wirelessSecurity.get()) {
            if (security->getAuthAlg() == 0 && phal && phal->supportsSharedWEP()) {
                security->setAuthAlg(1);
                setWepSharedAuth(true);
            } else {
                if (security->getAuthAlg() == 1)
                    security->setAuthAlg(0);
                setWepSharedAuth(false);
            }
        }
        break;
    default:
        break;
    }
    return true;
}

void SetupNetwork::callbackWirelessIp(const char* text)
{
    PHAL* phal = platform();
    if (!text || !phal)
        return;
    setDeviceIp(text, phal->getWirelessInterfaceName(), true);
    updateScreen(254);
}

void SetupNetwork::callbackWirelessGateway(const char* text)
{
    PHAL* phal = platform();
    if (!text || !phal)
        return;
    setDeviceGateway(text, phal->getWirelessInterfaceName());
    updateScreen(255);
}

void SetupNetwork::callbackWirelessSubnet(const char* text)
{
    PHAL* phal = platform();
    if (!text || !phal)
        return;
    setDeviceSubnet(text, phal->getWirelessInterfaceName());
    updateScreen(256);
}
